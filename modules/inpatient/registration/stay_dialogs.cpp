#include "modules/inpatient/registration/stay_dialogs.h"

#include "controls/skin/display_grid.h"
#include "core/session/qel_param.h"
#include "core/sql/res_sql.h"
#include "framework/dm.h"
#include "framework/qel_form.h"
#include "platform/ado/ado_query.h"

namespace qel::inpatient
{

QString StayTemplateSql(const QString &appCode, const QString &key,
                        const QVector<QPair<QString, QString>> &params)
{
    TqelParam *session = GetQelParam();
    if (!session || !session->setSqlAppCode(key, appCode))
        return QString();
    TResSql *res = session->qelResSql();
    for (const auto &p : params)
        res->AddParam(p.first, p.second, qelStrQuoted);
    return res->getsql();
}

TQelDisplayGrid *NewPatientPanel(QWidget *parent)
{
    auto *dG = new TQelDisplayGrid(parent);
    dG->setObjectName(QStringLiteral("dG"));
    dG->setqeliCols(2);
    dG->setGeometry(8, 8, 570, 92);
    return dG;
}

int LoadPatientPanel(TQelForm *form, TQelDisplayGrid *panel, const QString &sql, int hideCount)
{
    TDM *dm = GetDM();
    if (sql.isEmpty() || !dm || !form->OpenSQL(sql, dm->qry1))
        return -1;
    if (dm->qry1->IsEmpty())
        return 0;
    panel->setqeliHideCount(hideCount);
    panel->LoadData(dm->qry1, true);
    panel->refreshData();
    return 1;
}

} // namespace qel::inpatient
