/*
 * Merges ticked candidate patients into one master patient and can rerun the merge for a master
 * that already has one. initFm fixes the master id in m_sInitValues, which every query then uses,
 * so it must run before any refresh or action. RefreshMaster loads the master into SG1, copies its
 * name into the search box and calls SearchCandidates, which fills SG2 from the same template code
 * with the master filtered out. MergeExecute passes the ticked SG2 ids through privilege, card,
 * open-stay, existence and confirmation checks before runMerge; ReMergeExecute runs the Merge
 * template without a list.
 */
#include "modules/master/people/patients/pat_merge.h"

#include "controls/grids/edits/buttoned_edit.h"
#include "controls/grids/inputgrid/input_grid.h"
#include "controls/skin/status_bar.h"
#include "core/session/app_para.h"
#include "core/session/qel_param.h"
#include "framework/dict_show_set.h"
#include "framework/dm.h"
#include "framework/form_ex.h"
#include "modules/shared/guards/guarded_write.h"
#include "modules/shared/baseforms/filter_base.h"
#include "platform/vcl/message_box.h"

#include <QLabel>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace
{
// Dictionary that gives both grids their columns, and whose column set ac_ShowCol edits.
const char *const kPatMergeDict = "t_cli_patient_Merge";

// With setDefaultAction the button mirrors its action's text, icon and enabled state, and clicking
// it triggers the action.
QToolButton *patMergeButton(QToolBar *bar, const char *name, QAction *action)
{
    auto *b = new QToolButton(bar);
    b->setObjectName(QLatin1String(name));
    b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    b->setDefaultAction(action);
    bar->addWidget(b);
    return b;
}
} // namespace

TfPatMerge::TfPatMerge(QWidget *parent) : TQelForm(parent, kMergeRight)
{
    setObjectName(QStringLiteral("fPatMerge"));
    setWindowTitle(QStringLiteral("病人合并"));
    resize(900, 560);
    ac_Merge = new TQelAction(QStringLiteral("ac_Merge"), QStringLiteral("合并"), QKeySequence(),
                              this);
    ac_ReMerge = new TQelAction(QStringLiteral("ac_ReMerge"), QStringLiteral("重算"),
                                QKeySequence(), this);
    // Both actions carry the same right the form is constructed with, which their handlers check
    // again.
    SetComponentTag(ac_Merge, kMergeRight);
    SetComponentTag(ac_ReMerge, kMergeRight);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    auto *bar = new QToolBar(this);
    bar->setObjectName(QStringLiteral("ToolBar1"));
    btnRefresh = patMergeButton(bar, "btnRefresh", act_Refresh);
    btnMerge = patMergeButton(bar, "btnMerge", ac_Merge);
    btnReMerge = patMergeButton(bar, "btnReMerge", ac_ReMerge);
    btnExport = patMergeButton(bar, "btnExport", ac_Export);
    btnShowCol = patMergeButton(bar, "btnShowCol", ac_ShowCol);
    btnClose = patMergeButton(bar, "btnClose", act_Close);
    layout->addWidget(bar);
    layout->addWidget(new QLabel(QStringLiteral("主病人信息"), this));
    SG1 = new TkivInputGrid(this);
    SG1->setObjectName(QStringLiteral("SG1"));
    SG1->setFixedHeight(60);
    layout->addWidget(SG1);
    auto *hint = new QLabel(QStringLiteral("提示：合并之后病人信息将删除只保留主病人信息。"), this);
    hint->setStyleSheet(QStringLiteral("color: red"));
    layout->addWidget(hint);
    bteSearch = new TkivButtonedEdit(this);
    bteSearch->setObjectName(QStringLiteral("bteSearch"));
    qel::baseforms::SetUpSearchEdit(bteSearch, QStringLiteral("编号、名称、拼音、五笔"));
    bteSearch->setFixedWidth(300);
    layout->addWidget(bteSearch);
    layout->addWidget(new QLabel(QStringLiteral("从病人信息"), this));
    SG2 = new TkivInputGrid(this);
    SG2->setObjectName(QStringLiteral("SG2"));
    // Only the candidate grid has check boxes; the ticks are what getSGStrList and tickedIds read.
    SG2->setQelCheckBoxed(true);
    layout->addWidget(SG2, 1);
    SB = new TkivStatusBar(this);
    SB->setObjectName(QStringLiteral("SB"));
    layout->addWidget(SB);

    act_Refresh->OnExecute = [this](QObject *) { RefreshMaster(); };
    ac_Merge->OnExecute = [this](QObject *) { MergeExecute(); };
    ac_ReMerge->OnExecute = [this](QObject *) { ReMergeExecute(); };
    ac_Export->OnExecute = [this](QObject *) {
        // Export and ShowCol take the form's event lock for their action and return at once when
        // it reports Skipped, as the merge handlers do.
        TQelFormEx::TEventLock lock(QelFormEx1, ac_Export);
        if (lock.Skipped())
            return;
        // Exports the candidate grid, named after the window title.
        const QString file = SG2->SaveToExcellSheet(windowTitle() + QStringLiteral(".xls"), 1, true);
        if (!file.isEmpty())
            ShowHintMessage(file + QStringLiteral("   导出成功！"), false, 1500);
    };
    ac_ShowCol->OnExecute = [this](QObject *) {
        TQelFormEx::TEventLock lock(QelFormEx1, ac_ShowCol);
        if (!lock.Skipped())
            ShowDictShowSet(SG1, QLatin1String(kPatMergeDict), this);
    };
    bteSearch->OnQelDelayChange = [this](QObject *) { SearchCandidates(); };
    Loaded();
}

bool TfPatMerge::initFm(int iOpt, const QString &sValue, int iPrivilegeID)
{
    // The base initFm runs first in every case. The value must then parse as a nonzero row id, and
    // QString::number of it is stored, so every later statement receives only digits; on false the
    // grids are not opened.
    TQelForm::initFm(iOpt, sValue, iPrivilegeID);
    m_iOpt = iOpt;
    m_iPrivilegeID = iPrivilegeID;
    const auto id = qel::guards::RowId(sValue);
    if (!id || *id == 0)
        return false;
    m_sInitValues = QString::number(*id);
    const QString dict = GetDataDictSQL(QLatin1String(kPatMergeDict), true);
    SG1->OpenDict(dict);
    SG2->OpenDict(dict);
    RefreshMaster();
    return true;
}

// The first data row's name, or empty while SG1 holds only fixed rows.
QString TfPatMerge::masterName() const
{
    return SG1->RowCount() > SG1->FixedRows() ? SG1->GetValue(QStringLiteral("name"), QString(),
                                                                SG1->FixedRows())
                                              : QString();
}

bool TfPatMerge::RefreshMaster()
{
    TqelParam *session = GetQelParam();
    if (!session->setSqlAppCode(QStringLiteral("SG"), QStringLiteral("fPatientViewMerge")))
        return false;
    session->qelResSql()->AddParam(QStringLiteral("id"), m_sInitValues, qelStrQuoted);
    const QString sql = session->qelResSql()->getsql();
    if (sql.isEmpty() || !SG1->OpenData(sql, true))
        return false;
    const QString name = masterName().trimmed();
    // SearchCandidates is called directly in both branches, so the candidates reload even when the
    // box already holds the master's name.
    if (bteSearch->text() == name)
        return SearchCandidates();
    bteSearch->setText(name);
    return SearchCandidates();
}

// A failed template or open returns false before any filtering. Rows are removed from the bottom
// up, so each deletion shifts only rows already checked.
bool TfPatMerge::SearchCandidates()
{
    TqelParam *session = GetQelParam();
    if (!session->setSqlAppCode(QStringLiteral("SG"), QStringLiteral("fPatientViewMerge")))
        return false;
    session->qelResSql()->AddParam(QStringLiteral("patientid"), m_sInitValues, qelStrQuoted);
    session->qelResSql()->AddParam(QStringLiteral("condition"), bteSearch->text().trimmed(),
                                   qelStrQuoted);
    const QString sql = session->qelResSql()->getsql();
    if (sql.isEmpty() || !SG2->OpenData(sql, true))
        return false;
    // Whatever the template lists, the master is no candidate.
    for (int r = SG2->RowCount() - 1; r >= SG2->FixedRows(); --r)
        if (!SG2->IsEmptyRow(r) &&
            SG2->GetValue(QStringLiteral("id"), QString(), r).trimmed() == m_sInitValues)
            SG2->DeleteRow(r);
    return true;
}

// Reads ticked, non-empty rows only, trims each value and drops blanks: ticked rows holding 7,
// blank and 9 give "7,9", and nothing ticked gives an empty string.
QString TfPatMerge::getSGStrList(const QString &field) const
{
    QStringList out;
    for (int r = SG2->FixedRows(); r < SG2->RowCount(); ++r) {
        if (SG2->IsEmptyRow(r) || !SG2->GetChecked(r))
            continue;
        const QString v = SG2->GetValue(field, QString(), r).trimmed();
        if (!v.isEmpty())
            out << v;
    }
    return out.join(QLatin1Char(','));
}

// Each id goes through RowId again; zero, unparsable ids and the master's own id are dropped, so a
// tick on the master never reaches runMerge.
QStringList TfPatMerge::tickedIds() const
{
    QStringList ids;
    for (const QString &part : getSGStrList(QStringLiteral("id")).split(QLatin1Char(','),
                                                                         Qt::SkipEmptyParts)) {
        const auto id = qel::guards::RowId(part);
        if (id && *id != 0 && QString::number(*id) != m_sInitValues)
            ids << QString::number(*id);
    }
    return ids;
}

// Counts open stays, those in states other than 4 and 5, of the candidates and the master
// together, and more than one refuses the merge: a master with one open stay and a candidate with
// another gives 2, so true. An empty list becomes 0, and a failed query answers false.
bool TfPatMerge::isPatIpTimes(const QString &ids)
{
    QStringList parsed;
    for (const QString &part : ids.split(QLatin1Char(','), Qt::SkipEmptyParts))
        if (const auto id = qel::guards::RowId(part))
            parsed << QString::number(*id);
    TADOQuery q;
    const QString list = parsed.isEmpty() ? QStringLiteral("0") : parsed.join(QLatin1Char(','));
    if (!OpenSQL(QStringLiteral("select id from T_Ihp_Inhospital where state not in (4,5) and  "
                                "( patientid in (") +
                     list + QStringLiteral(") or patientid = ") + m_sInitValues + QLatin1Char(')'),
                 &q))
        return false;
    return q.RecordCount() > 1;
}

// A failed query counts as a missing master.
bool TfPatMerge::isPatExist()
{
    TADOQuery q;
    return OpenSQL(QStringLiteral("select id from t_cli_patient where id = ") + m_sInitValues, &q) &&
           !q.IsEmpty();
}

// True when the master has at least one row in the merge table, which a rerun requires.
bool TfPatMerge::isPatMergeExist()
{
    TADOQuery q;
    return OpenSQL(QStringLiteral("select patientid from T_Cli_Patient_Merge where patientid = ") +
                       m_sInitValues,
                   &q) &&
           !q.IsEmpty();
}

bool TfPatMerge::runMerge(const QString &idList)
{
    TqelParam *session = GetQelParam();
    if (!session->setSqlAppCode(QStringLiteral("Merge"), QStringLiteral("fPatientViewMerge")))
        return false;
    session->qelResSql()->AddParam(QStringLiteral("patientid"), m_sInitValues, qelStrQuoted);
    // PatIDList is bound only for a non-empty list, so a rerun hands the template the master's id
    // alone.
    if (!idList.isEmpty())
        session->qelResSql()->AddParam(QStringLiteral("PatIDList"), idList, qelStrQuoted);
    const QString sql = session->qelResSql()->getsql();
    return !sql.isEmpty() && ExecSQL(sql);
}

void TfPatMerge::MergeExecute()
{
    TqelParam *session = GetQelParam();
    // The right is checked before the event lock and must be exactly 1.
    if (!session || session->getPrivilege(kMergeRight) != 1) {
        ShowHintMessage(QStringLiteral("您没有【合并】的权限"), true, 1500);
        return;
    }
    TQelFormEx::TEventLock lock(QelFormEx1, ac_Merge);
    if (lock.Skipped())
        return;
    const QStringList ids = tickedIds();
    if (ids.isEmpty()) {
        ShowHintMessage(QStringLiteral("请选择合并的患者"), true, 1500);
        return;
    }
    // A cardless master may not absorb a ticked candidate that has a card; a master with a card
    // accepts any mix.
    const QString masterCard =
        SG1->RowCount() > SG1->FixedRows()
            ? SG1->GetValue(QStringLiteral("Cardno"), QString(), SG1->FixedRows()).trimmed()
            : QString();
    if (masterCard.isEmpty() && !getSGStrList(QStringLiteral("Cardno")).isEmpty()) {
        ShowHintMessage(QStringLiteral("有卡号不能合并到无卡号"), true, 1500);
        return;
    }
    const QString idList = ids.join(QLatin1Char(','));
    // The server checks follow the local ones, so they run only for a valid selection.
    if (isPatIpTimes(idList)) {
        ShowHintMessage(QStringLiteral("该患者有多条在院记录无法合并"), true, 1500);
        return;
    }
    if (!isPatExist()) {
        ShowHintMessage(QStringLiteral("主病人信息不存在，可能被删除"), true, 1500);
        return;
    }
    // The name is read before runMerge, since RefreshMaster afterwards reloads SG1, and the log
    // and hint need the name that was confirmed.
    const QString name = masterName();
    TAppPara *para = GetAppPara();
    // The candidates' rows go for good.
    if (!para || para->qelMessageBox(QStringLiteral("确定要把选中的") +
                                         QString::number(ids.size()) +
                                         QStringLiteral("个病人合并到【") + name +
                                         QStringLiteral("】？合并之后从病人信息将删除。"),
                                     MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    if (!runMerge(idList)) {
        ShowHintMessage(QStringLiteral("合并病人信息失败"), true, 1500);
        return;
    }
    SetLogByDB(QStringLiteral("【") + name + QStringLiteral("】合并病人信息成功"), m_sInitValues);
    ShowHintMessage(QStringLiteral("合并病人信息成功"), false, 1500);
    // Set only after a successful merge; a rerun leaves it as it was.
    m_isOK = true;
    RefreshMaster();
}

void TfPatMerge::ReMergeExecute()
{
    TqelParam *session = GetQelParam();
    if (!session || session->getPrivilege(kMergeRight) != 1) {
        ShowHintMessage(QStringLiteral("您没有【重算】的权限"), true, 1500);
        return;
    }
    TQelFormEx::TEventLock lock(QelFormEx1, ac_ReMerge);
    if (lock.Skipped())
        return;
    if (!isPatMergeExist()) {
        ShowHintMessage(QStringLiteral("该患者没有合并记录无法重算"), true, 1500);
        return;
    }
    const QString name = masterName();
    // A rerun asks for no confirmation and does not reload the grids afterwards.
    if (!runMerge(QString())) {
        ShowHintMessage(QStringLiteral("合并病人信息重算失败"), true, 1500);
        return;
    }
    SetLogByDB(QStringLiteral("【") + name + QStringLiteral("】合并病人信息重算成功"), m_sInitValues);
    ShowHintMessage(QStringLiteral("合并病人信息重算成功"), false, 1500);
}
