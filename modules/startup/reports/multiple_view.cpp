/*
 * Builds and drives the comprehensive statistics window, which has a date range and a level list
 * above a structure tree and a tabbed detail grid. Date and preset changes restart tmLoad. Its
 * tick calls LoadStructure, which fills the tree from the privilege's structure template using
 * both dates. applyLevel then chooses the remembered node, or else the first node of the listed
 * level. changeNode turns a node's rpName ids into tabs read from the cached application details.
 * TabChange hands DetailQuery to the named event, and DetailQuery fills SG using the codes of the
 * node and its ancestors. Every programmatic change runs with m_isLock raised, so the signals it
 * causes do not re-enter these steps.
 */
#include "modules/startup/reports/multiple_view.h"

#include "controls/grids/edits/date_edits.h"
#include "controls/grids/inputgrid/input_grid.h"
#include "controls/grids/trees/tree_view.h"
#include "core/session/app_para.h"
#include "core/session/flow_params.h"
#include "core/session/qel_param.h"
#include "core/sql/res_sql.h"
#include "core/text/text_utils.h"
#include "framework/dm.h"
#include "framework/form_ex.h"
#include "framework/frx_rep_ex.h"
#include "modules/startup/startup_table.h"
#include "platform/ado/ado_query.h"
#include "platform/ado/recordset.h"
#include "platform/vcl/string_list.h"
#include "platform/vcl/timer.h"

#include <QComboBox>
#include <QEvent>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QSplitter>
#include <QTabBar>
#include <QVBoxLayout>
#include <cmath>

namespace qel::startup
{
namespace
{
// Every TabChange call uses this one event name, so all detail queries go through the same named
// event of QelFormEx1.
const QString kMultipleEventName = QStringLiteral("TCChangeEx");

QString multipleIdText(qint64 id)
{
    return QString::number(id);
}
} // namespace

// The report helper is created before buildForm runs, because buildForm sets its ParentWidget and
// its data-set callback.
TfMultipleView::TfMultipleView(QWidget *parent)
    : TQelForm(parent), m_qelFrxRepEx(std::make_unique<TqelFrxRepEx>())
{
    buildForm();
}

// The timer stops first so that no structure load fires during teardown. ClearDataSets then drops
// what OnSetReportDataSet added by address, which includes the two member data sets.
TfMultipleView::~TfMultipleView()
{
    tmLoad->stop();
    m_report.ClearDataSets();
}

void TfMultipleView::buildForm()
{
    setWindowTitle(QStringLiteral("大综合统计报表"));
    auto *lay = new QVBoxLayout(this);
    auto *top = new QHBoxLayout;
    dtSDate = new TkivDateTimeEdit(this);
    dtSDate->setObjectName(QStringLiteral("dtSDate"));
    dtEDate = new TkivDateTimeEdit(this);
    dtEDate->setObjectName(QStringLiteral("dtEDate"));
    for (TkivDateTimeEdit *e : {dtSDate, dtEDate}) {
        e->QelSetDateFormat(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        e->setMinimumWidth(160);
    }
    // The preset writes its range into both edits. dateChanged compares the edits with QelFromDate
    // and QelToDate to tell a preset's write from the user's own edit.
    drDate = new TkivDateRange(this);
    drDate->setObjectName(QStringLiteral("drDate"));
    drDate->setQelFromDateEdit(dtSDate);
    drDate->setQelToDateEdit(dtEDate);
    cbbLevel = new QComboBox(this);
    cbbLevel->setObjectName(QStringLiteral("cbbLevel"));
    cbbLevel->addItems({QStringLiteral("第一级"), QStringLiteral("第二级"),
                        QStringLiteral("第三级"), QStringLiteral("第四级")});
    top->addWidget(new QLabel(QStringLiteral("开始:"), this));
    top->addWidget(dtSDate);
    top->addWidget(new QLabel(QStringLiteral("结束:"), this));
    top->addWidget(dtEDate);
    top->addWidget(drDate);
    top->addStretch(1);
    // The level list and the buttons on a second line, so that narrow tabs keep the dates whole.
    auto *second = new QHBoxLayout;
    second->addWidget(new QLabel(QStringLiteral("展开级数:"), this));
    second->addWidget(cbbLevel);
    second->addStretch(1);
    btnDesign = new QPushButton(QStringLiteral("设计"), this);
    btnDesign->setObjectName(QStringLiteral("btnDesign"));
    btnPreview = new QPushButton(QStringLiteral("预览"), this);
    btnPreview->setObjectName(QStringLiteral("btnPreview"));
    btnPrint = new QPushButton(QStringLiteral("打印"), this);
    btnPrint->setObjectName(QStringLiteral("btnPrint"));
    for (QPushButton *b : {btnDesign, btnPreview, btnPrint})
        second->addWidget(b);
    lay->addLayout(top);
    lay->addLayout(second);

    auto *split = new QSplitter(Qt::Horizontal, this);
    auto *gbTree = new QGroupBox(QStringLiteral("医院结构图"), split);
    auto *treeLay = new QVBoxLayout(gbTree);
    TV = new TkivTreeView(gbTree);
    TV->setObjectName(QStringLiteral("TV"));
    TV->setQelCheckBox(false);
    TV->setQelNodeHeight(24);
    // The node's text is its Name; the drawn line is ShowText, which carries the figures.
    TV->setQelNodeTextField(QStringLiteral("ShowText"));
    TV->setQelNodeMoreColor(true);
    TV->setQelDelayInterval(300);
    TV->Loaded();
    treeLay->addWidget(TV);
    gbDetail = new QGroupBox(QStringLiteral("对应数据"), split);
    gbDetail->setObjectName(QStringLiteral("gbDetail"));
    auto *detailLay = new QVBoxLayout(gbDetail);
    TC = new QTabBar(gbDetail);
    TC->setObjectName(QStringLiteral("TC"));
    TC->setExpanding(false);
    TC->hide();
    SG = new TkivInputGrid(gbDetail);
    SG->setObjectName(QStringLiteral("SG"));
    SG->setToolTip(QStringLiteral("双击导出"));
    SG->setQelLineNumber(true);
    SG->setQelRowSelect(true);
    SG->ClearGrid(2);
    detailLay->addWidget(TC);
    detailLay->addWidget(SG, 1);
    split->addWidget(gbTree);
    split->addWidget(gbDetail);
    split->setStretchFactor(1, 1);
    split->setSizes({300, 800});
    lay->addWidget(split, 1);
    lbHint = new QLabel(this);
    lbHint->setObjectName(QStringLiteral("lbHint"));
    lbHint->setStyleSheet(QStringLiteral("color: blue"));
    lay->addWidget(lbHint);

    // Debounces date changes: each change restarts the LoadTimerMs (400 ms) interval. The tick
    // loads only when no other step holds m_isLock.
    tmLoad = new TTimer(this);
    tmLoad->setInterval(LoadTimerMs);
    tmLoad->setEnabled(false);
    tmLoad->OnTimer = [this] {
        if (!m_isLock)
            LoadStructure();
    };

    // Both controls open their SQL through the form's OpenSQL, and a null query reports failure.
    TV->OnQelOpenData = [this](QObject *, TADOQuery *q) { return q && OpenSQL(q->SQL(), q); };
    SG->OnQelOpenData = [this](QObject *, TADOQuery *q) { return q && OpenSQL(q->SQL(), q); };
    TV->OnQelAddNode = [this](QObject *, TTreeNode *node) {
        const TImageList *images = TV->Images();
        if (!node || !images || images->Count() <= 0)
            return;
        const int index = nodeValue(node, QStringLiteral("ImageIndex")).toInt();
        // Folds any stored ImageIndex into the list's range, including negative ones. With 5
        // images, -1 gives ((-1 % 5) + 5) % 5 = 4, and 7 gives 2.
        const int pic = ((index % images->Count()) + images->Count()) % images->Count();
        node->setImageIndex(pic);
        node->setSelectedIndex(pic);
    };
    // The tree's change is delayed by the 300 ms set above. It goes through NodeChange, so changes
    // raised while locked are ignored.
    TV->OnQelDelayChange = [this](QObject *, TTreeNode *node) { NodeChange(node); };
    // Watched so that a left double-click on the grid exports it (see eventFilter).
    SG->viewport()->installEventFilter(this);

    drDate->OnQelRangeChange = [this](QObject *, TDateTime, TDateTime) { tmLoad->start(); };
    for (TkivDateTimeEdit *e : {dtSDate, dtEDate})
        connect(e, &QDateTimeEdit::dateTimeChanged, this, [this] { dateChanged(); });
    connect(cbbLevel, &QComboBox::currentIndexChanged, this, [this] {
        if (!m_isLock)
            ApplyLevel();
    });
    connect(TC, &QTabBar::currentChanged, this, [this] {
        if (!m_isLock)
            TabChange();
    });
    connect(btnDesign, &QPushButton::clicked, this, [this] { PrintRun(qelfrx::ptDesign); });
    connect(btnPreview, &QPushButton::clicked, this, [this] { PrintRun(qelfrx::ptPreview); });
    connect(btnPrint, &QPushButton::clicked, this, [this] { PrintRun(qelfrx::ptPrint); });
    act_Refresh->OnExecute = [this](QObject *) { Refresh(); };

    // Each field name is looked up case-insensitively in m_qelDefaultDs, and the first match wins.
    // Unknown names give an empty QVariant.
    m_dsVariables.OnGetValue = [this](const TfrxUserDataSet &, const QString &field) {
        for (const auto &[name, value] : std::as_const(m_qelDefaultDs))
            if (name.compare(field, Qt::CaseInsensitive) == 0)
                return QVariant(value);
        return QVariant();
    };
    // RecNo is zero-based while the grid's data rows start at 1, so RecNo 0 reads row 1. "序号"
    // yields that row number. Any other field maps its caption index past the system columns:
    // caption index 2 with one system column reads column 3.
    m_dsGrid.OnGetValue = [this](const TfrxUserDataSet &ds, const QString &field) {
        const int row = ds.RecNo + 1;
        if (field == QStringLiteral("序号"))
            return QVariant(row);
        const int at = m_gridCaptions.indexOf(field);
        if (at < 0)
            return QVariant();
        return QVariant(SG->GetShownText(SG->GetSysColCount() + at, row));
    };
    m_qelFrxRepEx->ParentWidget = this;
    // Both user data sets are added to every report the helper sets up, after its own default
    // sets.
    m_qelFrxRepEx->OnSetReportDataSet = [this](TfrxReport *frx, int) {
        m_qelFrxRepEx->SetReportDataSet(frx, true);
        frx->AddDataSet(&m_dsVariables);
        frx->AddDataSet(&m_dsGrid);
    };
    Loaded();
}

// Sets the two data-set names first, then returns false in three cases: the privilege has no basic
// parameter, there is no id + "_Multiple" structure template, or the dictionary cannot be opened.
bool TfMultipleView::initFm(int iOpt, const QString &sValue, int iPrivilegeID)
{
    TQelForm::initFm(iOpt, sValue, iPrivilegeID);
    m_id = iPrivilegeID;
    setTag(m_id);
    m_dsVariables.UserName = QStringLiteral("C") + multipleIdText(m_id);
    m_dsGrid.UserName = QStringLiteral("D") + multipleIdText(m_id);
    TqelParam *session = GetQelParam();
    if (!session->findBasicParamByKey(QStringLiteral("pri_") + multipleIdText(m_id)))
        return false;
    const QString caption = session->getBasicParam(QStringLiteral("N"));
    if (!caption.isEmpty())
        SetFormCaption(caption);
    m_sTVAppDetail =
        session->getSqlAppDetailByID(multipleIdText(m_id) + QStringLiteral("_Multiple"));
    if (m_sTVAppDetail.isEmpty()) {
        ShowHintMessage(QStringLiteral("找不到【") + caption + QStringLiteral("】应用场景"), false);
        return false;
    }
    // "top 0" returns no rows, so only the dictionary's column layout is opened.
    if (!SG->OpenDict(QStringLiteral("select top 0 * from t_sys_DataDict")))
        return false;
    TC->hide();
    SG->ClearGrid(2);
    // Only the holder of the print right may preview, and printing goes with previewing.
    const bool canPreview = session->getPrivilege(PreviewPrivilege) > 0;
    btnPreview->setEnabled(canPreview);
    btnPrint->setEnabled(canPreview);
    // With the report date limit flow parameter at 1 and no date privilege, the data module
    // narrows the range the user may choose.
    if (session->GetFlowParam(qel::params::kFlowReportDateLimits, 0) == 1 && !session->m_datePri)
        if (TDM *dm = GetDM())
            dm->SetDateRangeByDatePri(drDate);
    if (TDM *dm = GetDM())
        if (dm->ilTV.Count() > 0)
            TV->setImages(&dm->ilTV);
    return true;
}

// The m_datesShown guard makes the default dates and the first load happen once, not on every
// reshow.
void TfMultipleView::showEvent(QShowEvent *e)
{
    TQelForm::showEvent(e);
    if (m_datesShown)
        return;
    m_datesShown = true;
    defaultDates();
    // The first load follows the dates as the window comes up, so that it is never seen
    // empty; later changes of the dates wait for the timer.
    LoadStructure();
}

// Sys parameter "1" sets today from 00:00:00 to 23:59:59 with no preset. Any other value selects
// preset 0 quietly. "0" stops there, while other values then restore the last saved range from the
// app parameters.
void TfMultipleView::defaultDates()
{
    const QString mode = GetQelParam()->getSysParam(qel::params::kSysReportDates).trimmed();
    if (mode == QLatin1String("1")) {
        const TDateTime today = Date();
        setDates(today, today + EncodeTime(23, 59, 59, 0));
        drDate->setCurrentIndex(-1);
        return;
    }
    {
        // Quiet, so this preset's date writes do not start the timer; showEvent loads directly
        // afterwards.
        const QScopedValueRollback<bool> quiet(m_settingDates, true);
        drDate->ChangeIndex(0, false);
    }
    if (mode == QLatin1String("0"))
        return;
    TAppPara *para = GetAppPara();
    const QString from =
        para ? para->m_ParamMap.getValue(QStringLiteral("fReport_sDate")) : QString();
    // Both saved values must parse. If either fails, the dates of preset 0 stay.
    TDateTime s = 0, e = 0;
    if (!from.isEmpty() && TryStrToDateTime(from, s) &&
        TryStrToDateTime(para->m_ParamMap.getValue(QStringLiteral("fReport_eDate")), e))
        setDates(s, e);
}

// Quiet writes: dateChanged neither starts the timer nor clears the preset. Callers that need a
// load, such as Refresh, start it themselves.
void TfMultipleView::setDates(TDateTime from, TDateTime to)
{
    const QScopedValueRollback<bool> quiet(m_settingDates, true);
    dtSDate->setDateTime(from);
    dtEDate->setDateTime(to);
}

// The comparison uses the formatted text, so differences finer than DateTimeToStrEx shows count as
// equal.
void TfMultipleView::dateChanged()
{
    if (m_settingDates)
        return;
    // The preset writes both edits itself; only a change of the user's own clears it.
    const bool fromPreset =
        drDate->currentIndex() >= 0 &&
        DateTimeToStrEx(dtSDate->DateTime()) == DateTimeToStrEx(drDate->QelFromDate()) &&
        DateTimeToStrEx(dtEDate->DateTime()) == DateTimeToStrEx(drDate->QelToDate());
    if (!fromPreset)
        drDate->setCurrentIndex(-1);
    tmLoad->start();
}

void TfMultipleView::setHint(const QString &text)
{
    lbHint->setText(text);
}

QString TfMultipleView::dateText(const TkivDateTimeEdit *edit) const
{
    return DateTimeToStrEx(edit->DateTime());
}

QString TfMultipleView::nodeValue(const TTreeNode *node, const QString &field) const
{
    return node ? TV->GetValue(node, field) : QString();
}

// Runs entirely under m_isLock, and stops the timer so that a pending tick does not load a second
// time. m_TVOpenData is stamped before the query. DetailQuery's staleness hint and Refresh both
// read it.
void TfMultipleView::LoadStructure()
{
    const QScopedValueRollback<bool> lock(m_isLock, true);
    setHint(QString());
    tmLoad->stop();
    m_TVOpenData = Now();
    TqelParam *session = GetQelParam();
    TResSql *res = session->qelResSql();
    if (!res->setValue(m_sTVAppDetail, true, false))
        return;
    res->AddParamSeq(session->qelSqlParamSeq());
    res->AddParam(QStringLiteral("sDate"), dateText(dtSDate), qelStrQuoted);
    res->AddParam(QStringLiteral("eDate"), dateText(dtEDate), qelStrQuoted);
    const QString sql = res->getsql();
    // The remembered level is -1 when nothing was chosen, so applyLevel falls back to the first
    // node of the listed level. m_TVSelected is reset so that changeNode does not skip the
    // matching node of the new tree.
    const int level = m_TVSelected ? m_TVSelectedLevel : -1;
    const QString code = m_TVSelectedID;
    m_TVSelected = nullptr;
    if (sql.isEmpty())
        return;
    TV->ClearTree(nullptr, true);
    TV->OpenData(sql);
    applyLevel(level, code);
    // The dates are saved only after a non-empty load. defaultDates reads them again the next time
    // the window opens.
    if (TAppPara *para = GetAppPara()) {
        para->m_ParamMap.setValue(QStringLiteral("fReport_sDate"), dateText(dtSDate));
        para->m_ParamMap.setValue(QStringLiteral("fReport_eDate"), dateText(dtEDate));
    }
}

void TfMultipleView::ApplyLevel()
{
    applyLevel(m_TVSelected ? m_TVSelectedLevel : -1, m_TVSelectedID);
}

// One pass over all nodes. It collapses the tree, expands the ancestors of each node at the listed
// level, and picks the node with the remembered level and code; the last match wins. Index 1 (第二级)
// expands the roots so that second-level nodes show. The selection is made under the lock so the
// tree's change handler stays quiet, and changeNode runs once the lock is released.
void TfMultipleView::applyLevel(int rememberedLevel, const QString &rememberedCode)
{
    TTreeNode *chosen = nullptr;
    {
        const QScopedValueRollback<bool> lock(m_isLock, true);
        // An empty list reports index -1, which is treated as the first level.
        const int target = std::max(0, cbbLevel->currentIndex());
        TV->collapseAll();
        TTreeNode *firstOfLevel = nullptr;
        for (int i = 0; i < TV->NodeCount(); ++i) {
            TTreeNode *node = TV->Node(i);
            const int level = node->Level();
            if (rememberedLevel >= 0 && level == rememberedLevel &&
                nodeValue(node, QStringLiteral("code")) == rememberedCode)
                chosen = node;
            if (level == target) {
                if (!firstOfLevel)
                    firstOfLevel = node;
                for (TTreeNode *p = node->Parent(); p; p = p->Parent())
                    p->setExpanded(true);
            }
        }
        if (!chosen)
            chosen = firstOfLevel;
        if (chosen)
            TV->setSelected(chosen);
    }
    if (chosen)
        changeNode(chosen);
}

void TfMultipleView::NodeChange(TTreeNode *node)
{
    if (m_isLock)
        return;
    changeNode(node);
}

// Tabs are removed under the lock so that currentChanged does not start a query for each remaining
// tab.
void TfMultipleView::clearDetail()
{
    {
        const QScopedValueRollback<bool> lock(m_isLock, true);
        while (TC->count() > 0)
            TC->removeTab(TC->count() - 1);
    }
    TC->hide();
    m_SGSqlList.clear();
    SG->ClearGrid(2);
}

// Ignores null and the already chosen node. Tabs are rebuilt only when the node's rpName list
// differs from the current one. Nodes sharing a list keep the current tab and only requery it. An
// empty list, an inactive cache or no matching rows leaves the detail cleared with no query.
void TfMultipleView::changeNode(TTreeNode *node)
{
    if (!node || node == m_TVSelected)
        return;
    {
        const QScopedValueRollback<bool> lock(m_isLock, true);
        m_TVSelected = node;
        m_TVSelectedLevel = node->Level();
        m_TVSelectedID = nodeValue(node, QStringLiteral("code"));
        m_currentSGName = node->Text();
        gbDetail->setTitle(QStringLiteral("对应数据【") + m_currentSGName + QStringLiteral(" 】"));
        const QString ids = nodeValue(node, QStringLiteral("rpName"));
        if (ids != m_DetailIDList) {
            clearDetail();
            m_DetailIDList = ids;
            if (ids.trimmed().isEmpty())
                return;
            TADOQuery *cache = GetQelParam()->adoAPPDetail();
            if (!cache || !cache->Active())
                return;
            // The shared cache's filter and filtered flag are restored afterwards, even when the
            // new filter is refused. Filtering is turned off before the old text goes back.
            const QString oldFilter = cache->Filter();
            const bool oldFiltered = cache->Filtered();
            if (cache->setFilter(IdListToFilter(ids))) {
                cache->setFiltered(true);
                for (cache->First(); !cache->Eof(); cache->Next()) {
                    TField *name = cache->FieldByName(QStringLiteral("name"));
                    TField *content = cache->FieldByName(QStringLiteral("content"));
                    // Tab i and m_SGSqlList[i] stay index-aligned; TabChange and DetailQuery both
                    // index by the current tab.
                    TC->addTab(name ? name->AsString() : QString());
                    m_SGSqlList << (content ? content->AsString() : QString());
                }
            }
            cache->setFiltered(false);
            cache->setFilter(oldFilter);
            cache->setFiltered(oldFiltered);
            if (TC->count() == 0)
                return;
            // Set under the lock, so the signal does nothing; the explicit TabChange below runs
            // the query once.
            TC->setCurrentIndex(0);
            TC->show();
        }
    }
    TabChange();
}

// Out-of-range tabs, including -1 when none exist, do nothing. Otherwise the query is deferred
// through the named event, with TC passed as the sender.
void TfMultipleView::TabChange()
{
    const int tab = TC->currentIndex();
    if (tab < 0 || tab >= m_SGSqlList.size())
        return;
    setHint(QStringLiteral("正在查询【") + TC->tabText(tab) + QStringLiteral("】，请稍候..."));
    QelFormEx1->SetEventEx(
        kMultipleEventName, [this](QObject *) { DetailQuery(); }, -1, TC);
}

void TfMultipleView::DetailQuery()
{
    setHint(QString());
    const TDateTime now = Now();
    // Hints only when the end time lies in the future and the tree is over StaleMinutes old, which
    // is 5 × 60 × 1000 = 300000 ms.
    if (dtEDate->DateTime() > now &&
        MilliSecondsBetween(now, m_TVOpenData) > qint64(StaleMinutes) * 60 * 1000)
        setHint(QStringLiteral("【医院结构图】中数据超过5分钟，可能会跟【对应数据】对不上，"
                               "请按【F5】刷新"));
    // The grid and m_lastDetailSql are cleared before any check, so a failing template leaves an
    // empty grid and LastDetailSql empty.
    SG->ClearGrid(2);
    SG->ClearDict();
    m_lastDetailSql.clear();
    const int tab = TC->currentIndex();
    if (tab < 0 || tab >= m_SGSqlList.size())
        return;
    TqelParam *session = GetQelParam();
    TResSql *res = session->qelResSql();
    if (!res->setValue(m_SGSqlList[tab], true, false))
        return;
    const QString title = res->QelSTitle();
    // The grid needs this title's dictionary before it can show rows, so an empty title stops
    // here.
    if (title.isEmpty())
        return;
    if (TDM *dm = GetDM())
        dm->LoadSGDict(SG, title);
    res->AddParam(QStringLiteral("sDate"), dateText(dtSDate), qelStrQuoted);
    res->AddParam(QStringLiteral("eDate"), dateText(dtEDate), qelStrQuoted);
    res->AddParam(QStringLiteral("id") + m_TVSelectedID, m_TVSelectedID, qelStrQuoted);
    // Walks from the chosen node up to, but not including, level 0. Each node binds its fieldName
    // to its code, or "id" + level when fieldName is blank; a level-2 node without fieldName binds
    // id2.
    for (TTreeNode *node = m_TVSelected; node && node->Level() > 0; node = node->Parent()) {
        QString field = nodeValue(node, QStringLiteral("fieldName")).trimmed();
        if (field.isEmpty())
            field = QStringLiteral("id") + QString::number(node->Level());
        res->AddParam(field, nodeValue(node, QStringLiteral("code")), qelStrQuoted);
    }
    const QString sql = res->getsql();
    if (sql.isEmpty())
        return;
    m_lastDetailSql = sql;
    SG->OpenData(sql, true, false);
}

// Fixed variables come first, then each ShowName/ShowValue pair from the chosen node upward. Since
// OnGetValue returns the first match, a node name equal to a fixed name is shadowed.
void TfMultipleView::rebuildVariables()
{
    TqelParam *session = GetQelParam();
    m_qelDefaultDs.clear();
    m_qelDefaultDs.append({QStringLiteral("打印人"), session->m_opterName});
    m_qelDefaultDs.append({QStringLiteral("打印人编号"), session->m_opterCode});
    m_qelDefaultDs.append({QStringLiteral("打印时间"), DateTimeToStrEx(Now())});
    m_qelDefaultDs.append({QStringLiteral("开始时间"), dateText(dtSDate)});
    m_qelDefaultDs.append({QStringLiteral("结束时间"), dateText(dtEDate)});
    for (TTreeNode *node = m_TVSelected; node && node->Level() > 0; node = node->Parent()) {
        const QString name = nodeValue(node, QStringLiteral("ShowName"));
        if (!name.isEmpty())
            m_qelDefaultDs.append({name, nodeValue(node, QStringLiteral("ShowValue"))});
    }
    QStringList names;
    for (const auto &v : std::as_const(m_qelDefaultDs))
        names << v.first;
    m_dsVariables.FieldNames = names;
    m_dsVariables.RangeEndCount = 1;

    m_gridCaptions.clear();
    for (int c = SG->GetSysColCount(); c < SG->GetUseColCount(); ++c)
        m_gridCaptions << SG->GetFieldCaption(c);
    m_dsGrid.FieldNames = QStringList{QStringLiteral("序号")} + m_gridCaptions;
    // The count is the last non-empty data row. With rows 1 to 3 and row 3 empty, two records
    // print; an empty row 2 between filled rows would still be counted.
    int rows = 0;
    for (int r = 1; r < SG->GetUseRowCount(); ++r)
        if (!SG->IsEmptyRow(r))
            rows = r;
    m_dsGrid.RangeEndCount = rows;
}

// Needs a visible tab. Tab "门诊" at level 2 uses template "Multiple_门诊_2", and level -1 prints as
// 0. Variables are rebuilt on every run, so the print time and dates are current.
void TfMultipleView::PrintRun(int iType)
{
    const int tab = TC->currentIndex();
    if (TC->isHidden() || tab < 0)
        return;
    m_sPrintName = QStringLiteral("Multiple_") + TC->tabText(tab) + QLatin1Char('_') +
                   QString::number(std::max(0, m_TVSelectedLevel));
    m_qelFrxRepEx->setFrxDateEnabled();
    rebuildVariables();
    // Templates are files of the designer's own kind.
    m_qelFrxRepEx->report(&m_report, m_sPrintName + QStringLiteral(".fr3"), iType, QString(), true);
}

// When the end time lies within 30 minutes of now, either way, and a load has happened, the end
// becomes the previous load time. The reload then runs at once without the timer, since setDates
// does not start it.
void TfMultipleView::Refresh()
{
    const TDateTime now = Now();
    if (qAbs(MilliSecondsBetween(dtEDate->DateTime(), now)) <=
            qint64(RefreshWindowMinutes) * 60 * 1000 &&
        m_TVOpenData > 0)
        setDates(dtSDate->DateTime(), m_TVOpenData);
    LoadStructure();
}

QString TfMultipleView::Export()
{
    const int tab = TC->currentIndex();
    // With no tabs, the node's name becomes the caption and file name.
    const QString caption = tab >= 0 ? TC->tabText(tab) : m_currentSGName;
    TStringList heads;
    heads.Add(caption);
    heads.Add(QStringLiteral("开始时间：") + dateText(dtSDate) + QStringLiteral(" 结束时间：") +
              dateText(dtEDate));
    heads.Add(QStringLiteral("导出时间：") + DateTimeToStrEx(Now()));
    return SG->SaveToExcellSheet(caption + QStringLiteral(".xls"), heads, true);
}

// A left double-click on the grid's viewport exports the grid and is consumed; all other events
// pass on.
bool TfMultipleView::eventFilter(QObject *watched, QEvent *e)
{
    if (watched == SG->viewport() && e->type() == QEvent::MouseButtonDblClick &&
        static_cast<QMouseEvent *>(e)->button() == Qt::LeftButton) {
        Export();
        return true;
    }
    return TQelForm::eventFilter(watched, e);
}

void RegisterMultipleViewWindows()
{
    module::SetWindow(QStringLiteral("TfMultipleView"), [] { return new TfMultipleView; });
}

} // namespace qel::startup
