/*
 * Two patient query windows share TfPatientTreeBase. A left pane picks a patient, either from a
 * ward tree filtered by dates or from a searchable grid, and the tree grid TG on the right shows
 * that patient's groups. LoadGroups runs the window's TVGrid scene into the data module's shared
 * query qry1 and fills the top-level nodes from it. setUpNodes makes a node an expandable group
 * when its group field (rtdate or tg) is non-empty. Expanding a group runs the TVGrid2 scene with
 * the subclass's AddChildParams and fills the node's children from the same shared query. Each
 * scene's results must therefore be read from qry1 straight after that scene opens.
 */
#include "modules/startup/admin/patient_query.h"

#include "controls/grids/edits/buttoned_edit.h"
#include "controls/grids/edits/date_edits.h"
#include "controls/grids/inputgrid/input_grid.h"
#include "controls/grids/trees/tree_grid.h"
#include "controls/grids/trees/tree_view.h"
#include "core/sql/res_sql.h"
#include "framework/control_ex.h"
#include "framework/dm.h"
#include "modules/startup/admin/admin_windows.h"
#include "modules/startup/startup_table.h"
#include "platform/ado/ado_query.h"
#include "platform/vcl/date_time.h"
#include "platform/vcl/format.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QShowEvent>
#include <QSplitter>
#include <QVBoxLayout>

namespace qel::startup
{

// ---------------------------------------------------------------- shared tree grid

TfPatientTreeBase::TfPatientTreeBase(QWidget *parent, qint64 tag, const QString &sceneCode,
                                     const QString &groupField)
    : TQelForm(parent, tag), m_sceneCode(sceneCode), m_groupField(groupField)
{
    grpClient = new QLabel(QStringLiteral("对应数据"), this);
    grpClient->setObjectName(QStringLiteral("grpClient"));
    TG = new TkivTreeGrid(this);
    TG->setObjectName(QStringLiteral("TG"));
    TG->setSelectionBehavior(QAbstractItemView::SelectRows);
    TG->setRootIsDecorated(true);
    // Every cell's font is switched to bold; the text and rectangle are left as passed in.
    TG->OnQelDrawCell = [](TkivTreeGrid *, TVirtualNode *, int, QPainter *canvas, QString &,
                           QRect &) {
        QFont f = canvas->font();
        f.setBold(true);
        canvas->setFont(f);
    };
    // A group's rows load on its first expansion; a second finds them there.
    TG->OnQelExpanding = [this](TkivTreeGrid *, TVirtualNode *node, bool &allowed) {
        // allowed stays false in every case, and the rows are loaded under the node here instead.
        // A node that already has children, or has no group key, loads nothing, which is why a
        // group's rows load only once.
        allowed = false;
        if (!node || !node->Children.empty() ||
            TG->GetValue(node, m_groupField).trimmed().isEmpty())
            return;
        TDM *dm = GetDM();
        // Without a data module, or when the scene fails, nothing is added and the group keeps no
        // children, so a later expansion tries again.
        if (!dm || !OpenScene(QStringLiteral("TVGrid2"), [this, node] { AddChildParams(node); }))
            return;
        TG->UpdateData(dm->qry1, node);
        setUpNodes(node);
    };
}

QVBoxLayout *TfPatientTreeBase::buildPanes(const QString &leftCaption, int leftWidth)
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *split = new QSplitter(Qt::Horizontal, this);
    auto *left = new QWidget(split);
    left->setMinimumWidth(leftWidth - 10);
    auto *leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(4, 4, 4, 4);
    leftLayout->addWidget(new QLabel(leftCaption, left));
    auto *right = new QWidget(split);
    auto *rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(4, 4, 4, 4);
    rightLayout->addWidget(grpClient);
    rightLayout->addWidget(TG, 1);
    // The right pane gets the rest of a 960-pixel width, which matches the windows' resize(960,
    // …).
    split->setSizes({leftWidth, 960 - leftWidth});
    layout->addWidget(split);
    // The left layout is handed back so each window can add its own controls under the caption;
    // its parentWidget is the left pane.
    return leftLayout;
}

void TfPatientTreeBase::showEvent(QShowEvent *e)
{
    TQelForm::showEvent(e);
    // The header is hidden again on every show, after the base form's showEvent has run.
    TG->header()->hide();
}

bool TfPatientTreeBase::OpenScene(const QString &appCode, const std::function<void()> &params)
{
    TqelParam *session = GetQelParam();
    TDM *dm = GetDM();
    // Fails without a data module or when the pair of scene code and app code is not found. params
    // runs only after the scene is selected, so its AddParam calls go to that scene's ResSql.
    if (!dm || !session->setSqlAppCode(m_sceneCode, appCode))
        return false;
    params();
    const QString sql = session->qelResSql()->getsql();
    // An empty generated SQL counts as a failure, and no query is run.
    return !sql.isEmpty() && OpenSQL(sql, dm->qry1);
}

void TfPatientTreeBase::setUpNodes(TVirtualNode *parent)
{
    // A null parent means the top level of the tree.
    TVirtualNode *level = parent ? parent : TG->RootNode();
    for (const auto &child : level->Children) {
        TVirtualNode *node = child.get();
        node->MultiLine = true;
        // A group can expand and carries a three-state check box; any other node is disabled
        // and has none.
        const bool group = !TG->GetValue(node, m_groupField).trimmed().isEmpty();
        // This runs on every direct child of the level, so a level set up again gets the same
        // state it had the first time.
        TG->SetHasChildren(node, group);
        TG->SetCheckType(node, group ? TCheckType::ctTriStateCheckBox : TCheckType::ctNone);
        TG->SetDisabled(node, !group);
        if (group)
            node->NodeHeight = 40;
    }
    TG->doItemsLayout();
}

bool TfPatientTreeBase::LoadGroups(const QString &patientId)
{
    // The tree is cleared first. An empty id therefore leaves it empty and returns true, while a
    // failed scene leaves it empty and returns false.
    TG->setRootNodeCount(0);
    if (patientId.trimmed().isEmpty())
        return true;
    TqelParam *session = GetQelParam();
    TDM *dm = GetDM();
    if (!OpenScene(QStringLiteral("TVGrid"), [&] {
            session->qelResSql()->AddParam(QStringLiteral("PatID"), patientId, qelStrQuoted);
        }))
        return false;
    QString result;
    // The columns come from the TVGrid scene's title and are set before the rows are loaded from
    // qry1.
    QelControlEx().SetSGDataDict(TreeGridDictTarget(TG), session->qelResSql()->QelSTitle(), result,
                                 true);
    TG->UpdateData(dm->qry1, nullptr);
    setUpNodes(nullptr);
    return true;
}

// ---------------------------------------------------------------- consumption

TfPatientConsumeQuery::TfPatientConsumeQuery(QWidget *parent)
    : TfPatientTreeBase(parent, kPrivilegeID, QStringLiteral("TfPatientConsumeQuery"),
                        QStringLiteral("rtdate"))
{
    setObjectName(QStringLiteral("fPatientConsumeQuery"));
    setWindowTitle(QStringLiteral("患者消费查询"));
    resize(960, 600);
    // The group field is rtdate, so a node that carries a date expands to that day's charges.
    QVBoxLayout *leftLayout = buildPanes(QStringLiteral("条件检索"), 290);
    QWidget *left = leftLayout->parentWidget();
    auto *conditions = new QWidget(left);
    conditions->setFixedHeight(112);
    drDate = AdminLabelled(new TkivDateRange(conditions), "drDate", QStringLiteral("快捷日期:"));
    drDate->setGeometry(70, 2, 200, 22);
    dtSDate = AdminLabelled(new TkivDateTimeEdit(conditions), "dtSDate", QStringLiteral("开始:"));
    dtSDate->QelSetDateFormat(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    dtSDate->setGeometry(70, 30, 200, 22);
    dtEDate = AdminLabelled(new TkivDateTimeEdit(conditions), "dtEDate", QStringLiteral("结束:"));
    dtEDate->QelSetDateFormat(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    dtEDate->setGeometry(70, 58, 200, 22);
    drDate->setQelFromDateEdit(dtSDate);
    drDate->setQelToDateEdit(dtEDate);
    btnSearch = AdminSearchEdit(conditions);
    btnSearch->setGeometry(70, 86, 200, 22);
    leftLayout->addWidget(conditions);
    leftLayout->addWidget(new QLabel(QStringLiteral("医院结构图"), left));
    TV = new TkivTreeView(left);
    TV->setObjectName(QStringLiteral("TV"));
    TV->setQelIDName(QStringLiteral("id"));
    TV->setQelParentName(QStringLiteral("parentid"));
    TV->setQelTextName(QStringLiteral("name"));
    TV->setQelRootID(QStringLiteral("0"));
    TV->setQelCheckBox(false);
    leftLayout->addWidget(TV, 1);
    drDate->Loaded();
    dtSDate->Loaded();
    dtEDate->Loaded();
    btnSearch->Loaded();
    TV->Loaded();
    // The filter catches Enter in the search edit and uses it to search the tree by name instead
    // of reloading.
    btnSearch->installEventFilter(this);
    TV->OnChange = [this](QObject *, TTreeNode *) { TVChange(); };
    // Both date edits and the range control reload the patient tree, except while m_loading is up.
    auto reload = [this](QObject *, const QString &) {
        if (!m_loading)
            LoadPatients();
    };
    dtSDate->OnQelEditorChange = reload;
    dtEDate->OnQelEditorChange = reload;
    drDate->OnQelRangeChange = [this](QObject *, TDateTime, TDateTime) {
        if (!m_loading)
            LoadPatients();
    };
    Loaded();
    // The last month, so that recent stays show at once.
    m_loading = true;
    // With m_loading up, choosing range entry 6 and copying its dates into the edits triggers no
    // reload. initFm does the first load.
    drDate->ChangeIndex(6, true);
    dtSDate->setDateTime(drDate->QelFromDate());
    dtEDate->setDateTime(drDate->QelToDate());
    m_loading = false;
}

bool TfPatientConsumeQuery::initFm(int iOpt, const QString &sValue, int iPrivilegeID)
{
    TQelForm::initFm(iOpt, sValue, iPrivilegeID);
    // The tree is loaded here, after the base initFm, not in the constructor. initFm reports
    // success even when that load fails.
    LoadPatients();
    return true;
}

bool TfPatientConsumeQuery::LoadPatients()
{
    TqelParam *session = GetQelParam();
    if (!session->setSqlAppCode(QStringLiteral("TfPatientConsumeQuery"), QStringLiteral("TV")))
        return false;
    TResSql *res = session->qelResSql();
    // This is a VCL-style format string (nn is minutes), unlike the Qt-style display format the
    // edits use.
    const QString fmt = QStringLiteral("yyyy-mm-dd hh:nn:ss");
    res->AddParam(QStringLiteral("sDate"), FormatDateTime(fmt, dtSDate->DateTime()), qelStrQuoted);
    res->AddParam(QStringLiteral("eDate"), FormatDateTime(fmt, dtEDate->DateTime()), qelStrQuoted);
    const QString sql = res->getsql();
    // The tree is cleared before the SQL is checked, so a failed load leaves it empty.
    TV->ClearTree(nullptr, true);
    if (sql.isEmpty() || !TV->OpenData(sql))
        return false;
    TV->expandAll();
    return true;
}

bool TfPatientConsumeQuery::eventFilter(QObject *watched, QEvent *e)
{
    if (watched == btnSearch && e->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(e)->key();
        const QString text = btnSearch->text().trimmed();
        // Only Return or Enter with non-empty text is consumed. Other keys, and Enter on an empty
        // edit, go on to the base filter.
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && !text.isEmpty()) {
            TV->SearchTVName(text, QStringLiteral("name"));
            return true;
        }
    }
    return TfPatientTreeBase::eventFilter(watched, e);
}

void TfPatientConsumeQuery::TVChange()
{
    TTreeNode *node = TV->Selected();
    // A ward node has patients under it, no charges of its own.
    const bool patient = node && node->Data() && !node->HasChildren();
    // Any other selection, or no selection, clears the right pane through LoadGroups with an empty
    // id.
    LoadGroups(patient ? node->Data()->sID : QString());
}

void TfPatientConsumeQuery::AddChildParams(TVirtualNode *node)
{
    TResSql *res = GetQelParam()->qelResSql();
    // The child scene is keyed by the group's date and by the patient selected in the tree when
    // the node is expanded.
    res->AddParam(QStringLiteral("rtdate"), TG->GetValue(node, QStringLiteral("rtdate")),
                  qelStrQuoted);
    res->AddParam(QStringLiteral("patid"), TV->GetSelectNodeID(), qelStrQuoted);
}

// ---------------------------------------------------------------- bill

TfPatientCheck::TfPatientCheck(QWidget *parent)
    : TfPatientTreeBase(parent, kPrivilegeID, QStringLiteral("TfPatientCheck"),
                        QStringLiteral("tg"))
{
    // The group field is tg: a node with a tg value expands to that group's charges.
    setObjectName(QStringLiteral("fPatientCheck"));
    setWindowTitle(QStringLiteral("患者账单查询"));
    resize(960, 600);
    QVBoxLayout *leftLayout = buildPanes(QStringLiteral("医院结构图"), 330);
    QWidget *left = leftLayout->parentWidget();
    auto *searchRow = new QWidget(left);
    searchRow->setFixedHeight(26);
    btnSearch = AdminSearchEdit(searchRow);
    btnSearch->setGeometry(48, 2, 200, 22);
    leftLayout->addWidget(searchRow);
    SG = new TkivInputGrid(left);
    SG->setObjectName(QStringLiteral("SG"));
    SG->setQelRowSelect(true);
    leftLayout->addWidget(SG, 1);
    btnSearch->Loaded();
    SG->Loaded();
    // Every text change runs Search again, and Search also refreshes the right pane.
    connect(btnSearch, &QLineEdit::textChanged, this, [this] { Search(); });
    SG->OnQelRowChange = [this](QObject *, int) { SGRowChange(); };
    Loaded();
}

bool TfPatientCheck::initFm(int iOpt, const QString &sValue, int iPrivilegeID)
{
    TQelForm::initFm(iOpt, sValue, iPrivilegeID);
    // Without the sg scene initFm returns false. Otherwise the grid's columns are set from the
    // scene title once, and the first Search runs with the current search text.
    TqelParam *session = GetQelParam();
    if (!session->setSqlAppCode(QStringLiteral("TfPatientCheck"), QStringLiteral("sg")))
        return false;
    if (TDM *dm = GetDM())
        dm->LoadSGDict(SG, session->qelResSql()->QelSTitle());
    return Search();
}

bool TfPatientCheck::Search()
{
    TqelParam *session = GetQelParam();
    if (!session->setSqlAppCode(QStringLiteral("TfPatientCheck"), QStringLiteral("sg")))
        return false;
    session->qelResSql()->AddParam(QStringLiteral("VALUES"), btnSearch->text(), qelStrQuoted);
    const QString sql = session->qelResSql()->getsql();
    // SGRowChange runs even when the query fails, so the caption and tree always follow whatever
    // row the grid now has.
    const bool ok = !sql.isEmpty() && SG->OpenData(sql, true);
    SGRowChange();
    return ok;
}

void TfPatientCheck::SGRowChange()
{
    // A current row outside the data rows gives an empty name in the caption and an empty tree.
    const bool row = SG->Row() >= SG->FixedRows() && SG->Row() < SG->GetUseRowCount();
    grpClient->setText(QStringLiteral("【") +
                       (row ? SG->GetValue(QStringLiteral("name")) : QString()) +
                       QStringLiteral("】对应数据如下"));
    LoadGroups(row ? SG->GetValue(QStringLiteral("id")) : QString());
}

void TfPatientCheck::AddChildParams(TVirtualNode *node)
{
    TResSql *res = GetQelParam()->qelResSql();
    // The child scene gets the five group keys from the expanded node and the patient id from the
    // grid's current row, all as quoted values.
    for (const char *field : {"tg", "rtdate", "feeclassid", "docid", "deptid"})
        res->AddParam(QLatin1String(field), TG->GetValue(node, QLatin1String(field)), qelStrQuoted);
    res->AddParam(QStringLiteral("patid"), SG->GetValue(QStringLiteral("id")), qelStrQuoted);
}

void RegisterPatientQueryWindows()
{
    module::SetWindow(QStringLiteral("TfPatientConsumeQuery"),
                      [] { return new TfPatientConsumeQuery; });
    module::SetWindow(QStringLiteral("TfPatientCheck"), [] { return new TfPatientCheck; });
}

} // namespace qel::startup
