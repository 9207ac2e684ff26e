/*
 * Shared helpers for the account part of the staff and account dialogs. They make labelled level
 * combos and fill the five level combos from their code classes. They also load every account
 * editor from the data module's current row and compose the single T_Bas_user insert or update
 * from the editors.
 */
#include "modules/master/people/account_fields.h"

#include "controls/grids/edits/buttoned_edit.h"
#include "controls/grids/edits/combo_edit.h"
#include "controls/grids/edits/line_edits.h"
#include "core/session/qel_param.h"
#include "core/sql/res_sql.h"
#include "framework/dm.h"
#include "modules/shared/baseforms/dialog_fields.h"

#include <QRect>

namespace qel::master::people
{

TkivComboEdit *NewLabelledCombo(QWidget *parent, const char *name, const QString &caption,
                                const QRect &geometry)
{
    auto *combo = new TkivComboEdit(parent);
    combo->setObjectName(QLatin1String(name));
    combo->setQelLabelPosition(lpLeft);
    combo->setQelCaption(caption);
    combo->setQelLabelVisible(true);
    combo->setGeometry(geometry);
    // Loaded is called once the name, caption and geometry are in place.
    combo->Loaded();
    return combo;
}

void OpenLevelCombos(const TAccountEditors &e)
{
    // One query text serves all five combos; only the class id changes, and only codes in state 0
    // are listed.
    const QString levels =
        QStringLiteral("select code,name from t_bas_code_detail where classid = %1 and state =0");
    e.recipe->OpenData(levels.arg(1087), false);
    e.precious->OpenData(levels.arg(1083), false);
    e.anesthesia->OpenData(levels.arg(1084), false);
    e.drug->OpenData(levels.arg(1085), false);
    e.nerve->OpenData(levels.arg(1086), false);
}

void ShowAccountRow(const TAccountEditors &e, TDM *dm)
{
    auto field = [dm](const char *name) {
        return dm->getFieldByName(QString::fromLatin1(name)).trimmed();
    };
    // Service object and title are set through SetLookupValue as lookups, the short code as plain
    // text and the levels as combo values; every column value is trimmed first.
    qel::baseforms::SetLookupValue(e.socode, field("soCode"));
    qel::baseforms::SetLookupValue(e.titles, field("titles"));
    e.scode->setText(field("scode"));
    e.recipe->setQelValue(field("recipelevel"));
    e.precious->setQelValue(field("preciouslevel"));
    e.anesthesia->setQelValue(field("anesthesialevel"));
    e.drug->setQelValue(field("druglevel"));
    e.nerve->setQelValue(field("nervelevel"));
}

QString AccountStatement(const TAccountEditors &e, const QString &staffId, bool insert,
                         const QString &storedPassword)
{
    TResSql *res = GetQelParam()->qelResSql();
    // The key condition names the account by personnelfilesid with the staff id as given,
    // unquoted, while the same id is also written as a quoted column value.
    res->setTable(QStringLiteral("T_Bas_user"), QStringLiteral(" personnelfilesid = ") + staffId,
                  true);
    res->AddParam(QStringLiteral("personnelfilesid"), staffId, qelStrQuoted);
    res->AddParam(QStringLiteral("soCode"), e.socode->QelValue().trimmed(), qelStrQuoted);
    res->AddParam(QStringLiteral("scode"), e.scode->text().trimmed(), qelStrQuoted);
    // The password goes only into an insert, so an update never touches the stored value.
    if (insert)
        res->AddParam(QStringLiteral("password"), storedPassword, qelStrQuoted);
    // The levels are written as the combos hold them, without the trimming the three text fields
    // get.
    res->AddParam(QStringLiteral("recipelevel"), e.recipe->QelValue(), qelStrQuoted);
    res->AddParam(QStringLiteral("preciouslevel"), e.precious->QelValue(), qelStrQuoted);
    res->AddParam(QStringLiteral("anesthesialevel"), e.anesthesia->QelValue(), qelStrQuoted);
    res->AddParam(QStringLiteral("druglevel"), e.drug->QelValue(), qelStrQuoted);
    res->AddParam(QStringLiteral("nervelevel"), e.nerve->QelValue(), qelStrQuoted);
    res->AddParam(QStringLiteral("titles"), e.titles->QelValue().trimmed(), qelStrQuoted);
    return insert ? res->getInsert(false) : res->getUpdate(false);
}

} // namespace qel::master::people
