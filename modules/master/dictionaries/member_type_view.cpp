#include "modules/master/dictionaries/member_type_view.h"

#include "controls/grids/edits/buttoned_edit.h"
#include "core/session/app_para.h"
#include "core/text/text_utils.h"
#include "framework/dm.h"
#include "modules/master/dictionaries/dict_pattern.h"
#include "modules/master/master_table.h"

#include <QToolBar>

QEL_MASTER_WINDOW(TfMarketingStrategy);

namespace qel::master
{
QList<int> CheckMemberLevels(const QList<TMemberLevel> &levels)
{
    QList<int> bad;
    bool first = true;
    double previous = 0;
    for (int i = 0; i < levels.size(); ++i) {
        if (levels[i].name.trimmed().isEmpty())
            continue;
        bool ok = false;
        const double min = levels[i].minscore.trimmed().toDouble(&ok);
        if (!ok || (first && min < 0) || (!first && min <= previous))
            bad << i;
        if (ok)
            previous = min;
        first = false;
    }
    return bad;
}
} // namespace qel::master

TfMarketingStrategy::TfMarketingStrategy(QWidget *parent) : TfFilterBase(parent, kMenuID)
{
    setObjectName(QStringLiteral("fMarketingStrategy"));
    setWindowTitle(QStringLiteral("会员类型设置"));
    m_iPrivilegeID = kMenuID;
    s_AppEnvName = QLatin1String(kTable);
    m_sInitAppName = QStringLiteral("fMarketingStrategy");
    bteSearch->setPlaceholderText(QStringLiteral("等级名称、拼音"));
    bteSearch->setToolTip(bteSearch->placeholderText());

    SetComponentTag(act_Disable, 80113101);
    SetComponentTag(act_Enable, 80113101);
    SetComponentTag(ac_Export, 80113000);
    SetComponentTag(act_Refresh, 80113000);
    SetComponentTag(ac_ShowCol, 80113000);

    using qel::master::AddListButton;
    btnRefresh = AddListButton(this, "btnRefresh", act_Refresh);
    btnExport = AddListButton(this, "btnExport", ac_Export);
    btnShowCol = AddListButton(this, "btnShowCol", ac_ShowCol);
    btnClose = AddListButton(this, "btnClose", act_Close);

    act_Disable->OnExecute = [this](QObject *) { setSettingState(act_Disable, 1); };
    act_Enable->OnExecute = [this](QObject *) { setSettingState(act_Enable, 0); };
    FormCreate();
}

bool TfMarketingStrategy::SettingExists(const QString &classId, const QString &marketId,
                                        qint64 exceptInsertId)
{
    TDM *dm = GetDM();
    const QString sql = QStringLiteral("select count(*) n from ") + QLatin1String(kTable) +
                        QStringLiteral(" where ClassID = ") + SqlQuoted(classId.trimmed()) +
                        QStringLiteral(" and MarketID = ") + SqlQuoted(marketId.trimmed()) +
                        QStringLiteral(" and insertid <> ") + QString::number(exceptInsertId);
    // An unreadable answer counts as taken: a duplicate setting splits a card's levels.
    if (!dm || !OpenSQL(sql, dm->qry1))
        return true;
    bool ok = false;
    const int n = dm->getFieldByName(QStringLiteral("n")).trimmed().toInt(&ok);
    return !ok || n > 0;
}

// The whole setting (every level sharing insertid) changes state, whatever it was.
void TfMarketingStrategy::setSettingState(TQelAction *action, int state)
{
    if (!action->isEnabled())
        return;
    TQelFormEx::TEventLock lock(QelFormEx1, action);
    if (lock.Skipped())
        return;
    const bool hasRow = SG->Row() >= SG->FixedRows() && SG->Row() < SG->RowCount();
    bool ok = false;
    const qint64 insertId = hasRow ? SG->GetValue(QStringLiteral("id")).trimmed().toLongLong(&ok) : 0;
    const QString name = hasRow ? SG->GetValue(QStringLiteral("name")) : QString();
    if (!ok || insertId <= 0) {
        ShowHintMessage(QStringLiteral("选中行无信息"), false, 1500);
        return;
    }
    const QString verb = state == 1 ? QStringLiteral("停用") : QStringLiteral("启用");
    TAppPara *para = GetAppPara();
    if (!para || para->qelMessageBox(QStringLiteral("是否") + verb + QStringLiteral("【") + name +
                                         QStringLiteral("】"),
                                     MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    const QString key = QString::number(insertId);
    if (ExecSQL(QStringLiteral("update ") + QLatin1String(kTable) + QStringLiteral(" set state = ") +
                QString::number(state) + QStringLiteral(" where insertid = ") + key))
        SetLogByDB(verb + QStringLiteral("会员类型设置") + name, key);
    SetSelectedRow();
}
