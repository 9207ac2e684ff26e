/*
 * Builds and runs the ward editor: the widgets are created in code, the staff and department trees
 * are loaded from SQL, and a save writes the ward and its user rights in one transaction. initFm
 * reloads both trees first. It then either resets the form for adding or, given a ward id, checks
 * the ward's users in the staff tree and fills the fields from the "ward" template. FunSave
 * validates the fields, asks on a duplicate name, and fills m_sqlList in order: the ward row, the
 * removal of old rights when editing, one rights row per checked user, and a final update that
 * links rights rows still at ward 0 to the ward through Groupboxid. BindIdTree and
 * WardUsersTreeSql also serve the ward list.
 */
#include "modules/inpatient/registration/ward.h"

#include "controls/grids/edits/buttoned_edit.h"
#include "controls/grids/edits/line_edits.h"
#include "controls/grids/inputgrid/input_grid.h"
#include "controls/grids/trees/tree_combo_edit.h"
#include "controls/grids/trees/tree_view.h"
#include "controls/skin/kiv_page_control.h"
#include "core/session/app_para.h"
#include "core/sql/res_sql.h"
#include "core/text/text_utils.h"
#include "framework/dm.h"
#include "framework/form_ex.h"
#include "modules/inpatient/registration/guarded_write.h"
#include "modules/shared/baseforms/filter_base.h"
#include "platform/ado/ado_query.h"
#include "platform/vcl/currency.h"
#include "platform/vcl/format.h"
#include "platform/vcl/message_box.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace qel::inpatient
{

QString AllUsersTreeSql()
{
    // Two levels come back in one result: department rows with pid '0' and id 'dept_' plus the
    // department id (distinct, so each department appears once), then user rows whose pid is that
    // same 'dept_' text and whose id is the bare user id; the tree links the two levels by these
    // texts.
    return QStringLiteral(
        "select distinct '0' pid, 'dept_' +  convert(varchar, a.deptid) id, a.deptname name "
        "from v_sys_user a union all select 'dept_' + a.deptid pid, convert(varchar, a.id) id, "
        "('工号:' + a.code + ' ' + a.name) name from v_sys_user a ");
}

QString WardUsersTreeSql(qint64 wardId)
{
    // The ward is formatted from an integer, so only a number enters the SQL; both halves join
    // t_ihp_user_ward, so departments with no user on the ward do not appear.
    const QString ward = QString::number(wardId);
    return QStringLiteral("select distinct '0' pid, 'dept_' + convert(varchar, a.deptid) id, "
                          "a.deptname name from t_ihp_user_ward uw join v_sys_user a on a.id = "
                          "uw.userId where uw.wardId = ") +
           ward +
           QStringLiteral(" union all select 'dept_' + a.deptid pid, convert(varchar, a.id) id, "
                          "('工号:' + a.code + ' ' + a.name) name from t_ihp_user_ward uw join "
                          "v_sys_user a on a.id = uw.userId where uw.wardId = ") +
           ward;
}

void BindIdTree(TkivTreeView *tree)
{
    tree->setQelIDName(QStringLiteral("id"));
    tree->setQelParentName(QStringLiteral("pid"));
    tree->setQelTextName(QStringLiteral("name"));
    tree->setQelRootID(QStringLiteral("0"));
}

QString TwoDecimals(const QString &amount)
{
    Currency value;
    // The trimmed text is parsed, and text that Currency cannot read gives an empty result, which
    // CheckFMErr treats as a missing amount; "12.3" gives "12.30".
    if (!Currency::tryParse(amount.trimmed(), value))
        return QString();
    return FormatCurr(QStringLiteral("0.00"), value.rounded(2));
}

} // namespace qel::inpatient

using namespace qel::inpatient;

TfWard::TfWard(QWidget *parent, qint64 tag) : TfIhpBase(parent, tag)
{
    setObjectName(QStringLiteral("fWard"));
    setWindowTitle(QStringLiteral("病区设置"));

    edtWardName = new TkivLabeledEdit(pnlClient);
    edtWardName->setObjectName(QStringLiteral("edtWardName"));
    edtWardName->setLabelPosition(lpLeft);
    edtWardName->setQelCaption(QStringLiteral("病区名称："));
    edtWardName->setQelNeeded(true);
    edtWardName->setGeometry(86, 12, 200, 22);

    edtAccount = new TkivLabeledEdit(pnlClient);
    edtAccount->setObjectName(QStringLiteral("edtAccount"));
    edtAccount->setLabelPosition(lpLeft);
    edtAccount->setQelCaption(QStringLiteral("押金警示："));
    edtAccount->setQelNeeded(true);
    edtAccount->setQelEditStyle(esFloat);
    edtAccount->setGeometry(386, 12, 150, 22);

    cmbDepts = new TkivTreeComboEdit(pnlClient);
    cmbDepts->setObjectName(QStringLiteral("cmbDepts"));
    cmbDepts->setQelLabelPosition(lpLeft);
    cmbDepts->setQelCaption(QStringLiteral("关联科室："));
    cmbDepts->setQelLabelVisible(true);
    cmbDepts->setGeometry(86, 44, 450, 22);
    BindIdTree(cmbDepts->QelTreeView());
    cmbDepts->QelTreeView()->setQelCheckBox(true);

    edtSearch = new TkivLabeledEdit(pnlClient);
    edtSearch->setObjectName(QStringLiteral("edtSearch"));
    edtSearch->setLabelPosition(lpLeft);
    edtSearch->setQelCaption(QStringLiteral("检索："));
    edtSearch->setGeometry(86, 76, 200, 22);

    chkAll = new QCheckBox(QStringLiteral("全选"), pnlClient);
    chkAll->setObjectName(QStringLiteral("chkAll"));
    chkAll->setGeometry(300, 76, 80, 22);

    TV = new TkivTreeView(pnlClient);
    TV->setObjectName(QStringLiteral("TV"));
    BindIdTree(TV);
    TV->setQelCheckBox(true);
    TV->setQelAutoCheckChild(true);
    TV->setGeometry(8, 108, 568, 300);

    chkSeries->setVisible(true);
    edtWardName->Loaded();
    edtAccount->Loaded();
    cmbDepts->Loaded();
    edtSearch->Loaded();
    edtSearch->installEventFilter(this); // Enter searches the tree
    TV->Loaded();

    // Select-all drives only the staff tree, and initModify hides the box, so it is offered only
    // while adding.
    connect(chkAll, &QCheckBox::clicked, this, [this](bool on) { TV->SelectAll(on); });
    // Leaving the alert amount shows it with two decimals.
    connect(edtAccount, &QLineEdit::editingFinished, this, [this] {
        const QString shown = TwoDecimals(edtAccount->text());
        if (!shown.isEmpty())
            edtAccount->setText(shown);
    });
    act_Save->OnExecute = [this](QObject *) { FunSave(); };
    ac_Reload->OnExecute = [this](QObject *) { ReloadBoundRow(); };
    // FormCreate runs last, after every control exists and is wired.
    FormCreate();
}

bool TfWard::eventFilter(QObject *watched, QEvent *e)
{
    // Only Enter or Return in the search box is consumed, and returning true keeps the edit from
    // receiving it; every other event goes to the base filter.
    if (edtSearch && watched == edtSearch && e->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(e)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            searchTree();
            return true;
        }
    }
    return TfIhpBase::eventFilter(watched, e);
}

void TfWard::searchTree()
{
    const QString text = edtSearch->text().trimmed();
    // An empty or blank search does nothing, so Enter on an empty box leaves both the tree and the
    // focus alone.
    if (text.isEmpty())
        return;
    TV->SearchTVName(text, QStringLiteral("name"));
    SetControlFocus(TV);
}

bool TfWard::initFm(int iOpt, const QString &sValue, int iPrivilegeID)
{
    // Both trees are reloaded on every initFm before the mode branch, because initModify checks
    // users in TV and initAdd reads the department nodes; a failure of either stops the form. Any
    // iOpt other than 2 adds a ward.
    TQelForm::initFm(iOpt, sValue, iPrivilegeID);
    if (!OpenUser() || !openDepts())
        return false;
    if (iOpt == 2)
        return initModify(sValue);
    initAdd();
    return true;
}

bool TfWard::OpenUser()
{
    TV->ClearTree(nullptr, true);
    // The tree holds every user, not only the ward's, so any user can be checked for the ward.
    if (!TV->OpenData(AllUsersTreeSql()))
        return false;
    TV->expandAll();
    return true;
}

bool TfWard::openDepts()
{
    TqelParam *session = GetQelParam();
    // The departments come from the "WardDept" template of "Inh"; an empty rendered SQL counts as
    // a failure.
    if (!session->setSqlAppCode(QStringLiteral("WardDept"), QStringLiteral("Inh")))
        return false;
    const QString sql = session->qelResSql()->getsql();
    if (sql.isEmpty() || !cmbDepts->OpenData(sql))
        return false;
    cmbDepts->QelTreeView()->expandAll();
    return true;
}

void TfWard::initAdd()
{
    // Ward id "0" marks a new ward: FunSave's duplicate check excludes id 0, and its rights rows
    // are first written with ward 0 and then linked by the closing update.
    m_sWardId = QStringLiteral("0");
    m_sGroupboxid.clear();
    SetCaptionMark(QStringLiteral("【增加】"));
    edtWardName->clear();
    edtAccount->setText(QStringLiteral("0.00"));
    chkAll->setVisible(true);
    QStringList every;
    TkivTreeView *depts = cmbDepts->QelTreeView();
    // A new ward starts with every department selected: the ids of all nodes that carry data are
    // joined with commas, so ids 3 and 7 give "3,7".
    for (int i = 0; i < depts->NodeCount(); ++i)
        if (TTreeNode *node = depts->Node(i); node && node->Data())
            every << node->Data()->sID;
    cmbDepts->setQelValue(every.join(QLatin1Char(',')));
}

bool TfWard::initModify(const QString &sWardId)
{
    // The id is parsed and reprinted, so only a number enters the SQL below; text that is no id
    // stops the form with a hint.
    const std::optional<qint64> id = RowId(sWardId);
    if (!id) {
        ShowHintMessage(QStringLiteral("请选择要病区"), true, 1500);
        return false;
    }
    m_sWardId = QString::number(*id);
    SetCaptionMark(QStringLiteral("【修改】"));
    edtSearch->move(78, edtSearch->y());
    edtSearch->setQelCaption(QStringLiteral("检　　索："));
    chkAll->setVisible(false);
    // Rights are checked before the ward row is read. traverseuser uses qry1, and the ward query
    // below reuses it, so this order leaves the ward's row in qry1 for the field reads.
    if (!traverseuser())
        return false;
    TqelParam *session = GetQelParam();
    if (!session->setSqlAppCode(QStringLiteral("ward"), QStringLiteral("fWard")))
        return false;
    TResSql *res = session->qelResSql();
    res->AddParam(QStringLiteral("id"), m_sWardId, qelStrQuoted);
    TDM *dm = GetDM();
    const QString sql = res->getsql();
    if (!dm || sql.isEmpty() || !OpenSQL(sql, dm->qry1))
        return false;
    // A ward that no longer exists stops the form with a hint naming its id.
    if (dm->qry1->IsEmpty()) {
        ShowHintMessage(QStringLiteral("找不到病区【") + m_sWardId + QStringLiteral("】"), true,
                        1500);
        return false;
    }
    edtWardName->setText(dm->getFieldByName(QStringLiteral("name")));
    edtAccount->setText(TwoDecimals(dm->getFieldByName(QStringLiteral("alertamt"))));
    // The correlation key is kept for the save; if it is empty or not a number, the save replaces
    // it with a new key.
    m_sGroupboxid = dm->getFieldByName(QStringLiteral("Groupboxid")).trimmed();
    cmbDepts->setQelValue(dm->getFieldByName(QStringLiteral("depts")));
    return true;
}

bool TfWard::traverseuser()
{
    // All checks are cleared first, so only the ward's current users end up checked.
    TV->SelectAll(false);
    TDM *dm = GetDM();
    if (!dm ||
        !OpenSQL(QStringLiteral("select userid from t_ihp_user_ward where wardid=") + m_sWardId,
                 dm->qry1))
        return false;
    QSet<QString> users;
    for (dm->qry1->First(); !dm->qry1->Eof(); dm->qry1->Next())
        users.insert(dm->getFieldByName(QStringLiteral("userid")).trimmed());
    for (int i = 0; i < TV->NodeCount(); ++i) {
        TTreeNode *node = TV->Node(i);
        TNodeData *data = node ? node->Data() : nullptr;
        // Department nodes have ids that start with "dept_", so the parent test keeps the matching
        // to user nodes, whose ids are the bare user ids from t_ihp_user_ward.
        if (data && data->sParentID.startsWith(QLatin1String("dept_")) && users.contains(data->sID))
            TV->SetNodeChecked(node, true);
    }
    return true;
}

QList<TTreeNode *> TfWard::checkedUsers() const
{
    QList<TTreeNode *> out;
    for (int i = 0; i < TV->NodeCount(); ++i) {
        TTreeNode *node = TV->Node(i);
        TNodeData *data = node ? node->Data() : nullptr;
        if (data && data->sParentID.startsWith(QLatin1String("dept_")) && TV->GetNodeChecked(node))
            out << node;
    }
    return out;
}

bool TfWard::CheckFMErr()
{
    bool ok = true;
    // Both errors are cleared first, so a field fixed since the last attempt shows no stale error;
    // both fields are then checked, so all errors show at once.
    edtWardName->SetError(false, QString());
    edtAccount->SetError(false, QString());
    if (edtWardName->text().trimmed().isEmpty()) {
        edtWardName->SetError(true, QStringLiteral("病区不能为空"));
        ok = false;
    }
    // The amount only has to parse: zero and negative amounts pass, and only empty or non-numeric
    // text fails.
    if (TwoDecimals(edtAccount->text()).isEmpty()) {
        edtAccount->SetError(true, QStringLiteral("押金不可为空"));
        ok = false;
    }
    if (!ok)
        ShowFormErrors(QString());
    return ok;
}

bool TfWard::FunSave()
{
    TQelFormEx::TEventLock lock(QelFormEx1, act_Save);
    if (lock.Skipped())
        return false;
    if (!CheckFMErr())
        return false;
    TDM *dm = GetDM();
    TAppPara *para = GetAppPara();
    TqelParam *session = GetQelParam();
    if (!dm || !para)
        return false;
    const QString name = edtWardName->text().trimmed();
    // The duplicate-name check excludes the ward itself by id, which is 0 for a new ward. A match
    // only asks: Yes saves anyway, and any other answer cancels.
    if (!OpenSQL(QStringLiteral("select top 1 id from T_Ihp_Ward  where name =") + SqlQuoted(name) +
                     QStringLiteral(" and id != ") + m_sWardId,
                 dm->qry1))
        return false;
    if (!dm->qry1->IsEmpty() && para->qelMessageBox(QStringLiteral("名称【") + name +
                                                        QStringLiteral("】已存在是否继续保存"),
                                                    MB_YESNO | MB_ICONQUESTION) != IDYES)
        return false;
    const bool adding = m_iOpt != 2;
    // A new ward always gets a fresh key; an edited ward keeps its stored key unless that key is
    // no id, for example when it is empty.
    if (adding || !RowId(m_sGroupboxid))
        m_sGroupboxid = QString::number(para->GetKeyID());
    const QString groupbox = QString::number(*RowId(m_sGroupboxid));
    QString wb;
    // getPinyin returns the pinyin and fills wb as a second output.
    const QString pinyin = session->getPinyin(name, wb);
    const QString alert = TwoDecimals(edtAccount->text());
    const QString depts = cmbDepts->QelValue();

    m_sqlList->Clear();
    // Statement order matters inside the transaction: the ward row comes first, then, only when
    // editing, every old rights row is deleted, so the inserts below replace the old rights rather
    // than add to them.
    if (adding)
        m_sqlList->Add(QStringLiteral("insert into T_Ihp_Ward(name, pinyin, wb, depts, alertamt, "
                                      "Groupboxid, state) values (") +
                       SqlQuoted(name) + QLatin1Char(',') + SqlQuoted(pinyin) + QLatin1Char(',') +
                       SqlQuoted(wb) + QLatin1Char(',') + SqlQuoted(depts) + QLatin1Char(',') +
                       alert + QLatin1Char(',') + groupbox + QStringLiteral(",'0')"));
    else
        m_sqlList->Add(QStringLiteral("update T_Ihp_Ward set name=") + SqlQuoted(name) +
                       QStringLiteral(", pinyin=") + SqlQuoted(pinyin) + QStringLiteral(", wb=") +
                       SqlQuoted(wb) + QStringLiteral(", depts=") + SqlQuoted(depts) +
                       QStringLiteral(", alertamt=") + alert + QStringLiteral(", Groupboxid=") +
                       groupbox + QStringLiteral(" where id=") + m_sWardId);
    if (!adding)
        m_sqlList->Add(QStringLiteral("delete t_ihp_user_ward where wardid=") + m_sWardId);
    for (TTreeNode *node : checkedUsers()) {
        const std::optional<qint64> user = RowId(node->Data()->sID);
        if (!user)
            continue;
        // For a new ward m_sWardId is "0", so these rows carry ward 0 and only the Groupboxid ties
        // them to the ward.
        m_sqlList->Add(QStringLiteral("insert into t_ihp_user_ward (wardId,userId,Groupboxid) "
                                      "values (") +
                       m_sWardId + QLatin1Char(',') + QString::number(*user) + QLatin1Char(',') +
                       groupbox + QLatin1Char(')'));
    }
    // This update runs last: rights rows with this Groupboxid that are still at ward 0 get the id
    // of the ward with the same Groupboxid, which for a new ward is the row just inserted; when
    // editing, every row already carries the id and nothing changes.
    m_sqlList->Add(QStringLiteral("update uw set wardid = isnull(wa.id,'') from t_ihp_user_ward "
                                  "uw left join (select id,groupboxid from t_ihp_ward where "
                                  "groupboxid=") +
                   groupbox +
                   QStringLiteral(" ) wa on wa.groupboxid = uw.groupboxid where uw.groupboxid=") +
                   groupbox + QStringLiteral(" and wardid=0"));
    // All statements run in one transaction; if it fails, m_isOK stays as it was and nothing is
    // logged.
    if (!TransSQL(*m_sqlList))
        return false;
    // The ward list reads m_isOK after the modal dialog closes to decide whether to reload.
    m_isOK = true;
    SetLogByDB((adding ? QStringLiteral("增加") : QStringLiteral("修改")) + name,
               adding ? QStringLiteral("0") : m_sWardId);
    m_sOnlyid = adding ? QString() : m_sWardId;
    ShowHintMessage(adding ? QStringLiteral("增加成功") : QStringLiteral("修改成功"), false, 1500);
    // Unless the form is set to continue, the save ends here; when it continues, an add resets the
    // form for the next ward, while an edit stays on the same ward.
    if (!ContinueAfterSave())
        return true;
    if (adding)
        initAdd();
    SetControlFocus(edtWardName);
    return true;
}
