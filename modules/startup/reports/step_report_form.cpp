// TfStepReportForm and its five windows.
#include "modules/startup/reports/step_report_form.h"

#include "controls/grids/inputgrid/input_grid.h"
#include "core/session/form_messages.h"
#include "core/session/qel_param.h"
#include "core/ui/text_format.h"
#include "framework/condition.h"
#include "framework/dm.h"
#include "framework/form_ex.h"
#include "modules/startup/startup_table.h"
#include "modules/startup/reports/step_tag_form.h"
#include "modules/startup/reports/step_widgets.h"
#include "platform/ado/ado_query.h"

#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QSplitter>
#include <QVBoxLayout>

namespace qel::startup
{

namespace
{
constexpr int kConditionHeight = 51;
constexpr int kGridHeight = 200;
const QString kMainDataScene = QStringLiteral("fStepReportForm_MainData");

} // namespace

TfStepReportForm::TfStepReportForm(int code, const QString &caption, const QString &appDetail,
                                   const QString &appDict, bool isSum, QWidget *parent)
    : TQelForm(parent), m_iCode(code), m_sAppDetail(appDetail), m_sAppDict(appDict),
      m_bIsSum(isSum)
{
    setObjectName(QStringLiteral("fStepReportForm"));
    setWindowTitle(caption);
    resize(1000, 700);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    pnlSearchCondition = new QWidget(this);
    pnlSearchCondition->setObjectName(QStringLiteral("pnlSearchCondition"));
    pnlSearchCondition->setFixedHeight(kConditionHeight);
    layout->addWidget(pnlSearchCondition);
    btnSearch = new QPushButton(QStringLiteral("检索"), pnlSearchCondition);
    btnSearch->setObjectName(QStringLiteral("btnSearch"));
    act_Search->setText(QStringLiteral("检索"));
    // The button does not call act_SearchExecute itself; it goes through act_Search, so the
    // action's Execute receives the button as its sender.
    act_Search->OnExecute = [this](QObject *) { act_SearchExecute(); };
    connect(btnSearch, &QPushButton::clicked, this, [this] { act_Search->Execute(btnSearch); });

    splitter = new QSplitter(Qt::Vertical, this);
    splitter->setObjectName(QStringLiteral("splitter"));
    splitter->setChildrenCollapsible(false);
    layout->addWidget(splitter, 1);

    // SG is the splitter's first child, so the first entry of splitter->sizes() is the grid's
    // height that GridHeight reads and SetGridHeight writes.
    SG = new TStepGrid(splitter);
    SG->setObjectName(QStringLiteral("SG"));
    SG->setQelMoveHint(true);
    SG->setQelMergeColor(true);
    SG->setQelRowSelect(true);
    SG->setQelLineNumber(true);
    SG->setQelMasterKeyName(QStringLiteral("PID"));
    SG->ClearGrid(2);
    // The grid opens its queries through the form's OpenSQL; a null query answers false and opens
    // nothing.
    SG->OnQelOpenData = [this](QObject *, TADOQuery *q) { return q && OpenSQL(q->SQL(), q); };
    SG->OnQelDrawCell = [this](QObject *, int col, int row, QString &text, QPainter *canvas) {
        DrawCell(col, row, text, canvas);
    };
    SG->OnQelMoveCursor = [this](QObject *, int col, int row, Qt::CursorShape &cursor) {
        MoveCursor(col, row, cursor);
    };
    // Only left presses reach SGMouseDown, with the cell the grid reports as pressed; right
    // presses are left to the custom context menu below.
    SG->OnMouseDown = [this](TStepGrid *g, Qt::MouseButton button) {
        if (button == Qt::LeftButton)
            SGMouseDown(g->PressedCol(), g->PressedRow());
    };
    pm = new QMenu(this);
    N1 = pm->addAction(QStringLiteral("导出"));
    N1->setObjectName(QStringLiteral("N1"));
    connect(N1, &QAction::triggered, this, [this] { N1Click(); });
    SG->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(SG, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &at) { pm->popup(SG->mapToGlobal(at)); });

    // Both the page limit and the lock count are MaxTabs (12). CloseDrillTabs lowers the lock to 0
    // while it closes tabs and sets it back afterwards. With unique captions, AddForm answers null
    // for a caption that is already open, and AddTabs skips that definition.
    PC = new TStepPageControl(splitter);
    PC->setObjectName(QStringLiteral("PC"));
    PC->setQelMaxPageCount(MaxTabs);
    PC->setQelLockTabCount(MaxTabs);
    PC->setQelCaptionUnique(true);
    PC->OnChange = [this](QObject *) { PCChange(); };
    // The grid keeps its height when the window is resized, and the tab control takes the whole
    // gain or loss.
    splitter->setStretchFactor(0, 0);
    splitter->setStretchFactor(1, 1);
    // The splitter is not laid out yet here, so SetGridHeight falls back to the form's height: 700
    // gives sizes {200, 500}.
    SetGridHeight(kGridHeight);

    QelCondition1 = new TQelCondition(this);
    QelCondition1->setObjectName(QStringLiteral("QelCondition1"));
    // The condition is bound to m_ConditionSeq, which AddConditions refreshes from the panel on
    // every search.
    BindStepCondition(this, QelCondition1, &m_ConditionSeq);
}

TfStepReportForm::~TfStepReportForm()
{
    // Pages hold the main panel and their tab definitions: they go first.
    PC->OnChange = nullptr;
    // With m_bIsClose set, PCChange returns at once, so no page is created or refreshed while the
    // hosted forms are deleted.
    m_bIsClose = true;
    // The walk goes from the last page down. If deleting a form also drops its page, the indexes
    // still to be visited stay valid.
    for (int i = PC->PageCount() - 1; i >= 0; --i)
        if (QWidget *f = PC->Pages(i)->QelForm())
            delete f;
}

void TfStepReportForm::ShowHint(const QString &text)
{
    // Main-window hints are never errors and are shown for 1500.
    ShowHintMessage(text, false, 1500);
}

int TfStepReportForm::GridHeight() const
{
    const QList<int> sizes = splitter->sizes();
    // Before layout the splitter may report no sizes or a zero first size; the grid's own height
    // is used then, and SetGridHeight keeps that in step.
    return sizes.isEmpty() || sizes.first() <= 0 ? SG->height() : sizes.first();
}

void TfStepReportForm::SetGridHeight(int h)
{
    // The current splitter total is kept, and the tabs get what the grid does not take, never less
    // than 1. For example, a total of 650 with h 800 gives {800, 1}.
    const QList<int> sizes = splitter->sizes();
    int total = 0;
    for (int s : sizes)
        total += s;
    if (total <= 0)
        total = height();
    splitter->setSizes({h, std::max(total - h, 1)});
    // The grid is resized as well, so GridHeight's fallback reads h while the splitter still has
    // no sizes.
    SG->resize(SG->width(), h);
}

TfStepReportTagForm *TfStepReportForm::PageAt(int index) const
{
    TQelTabSheet *sheet = PC->Pages(index);
    // The result is null for a missing sheet, for a tab whose page was never created, and for a
    // hosted form of another type.
    return sheet ? qobject_cast<TfStepReportTagForm *>(sheet->QelForm()) : nullptr;
}

// ---- showing ----

void TfStepReportForm::showEvent(QShowEvent *e)
{
    TQelForm::showEvent(e);
    // FormShow runs on the first show only. m_shown is also what lets closeEvent save the layout,
    // so a window that was never shown stores nothing.
    if (m_shown)
        return;
    m_shown = true;
    FormShow();
}

void TfStepReportForm::FormShow()
{
    // The steps run in a fixed order. The condition must exist before any search reads it, the
    // definitions before the fixed tabs that walk them, and the grid height before the tabs take
    // the rest of the splitter. Any failing step ends the first show.
    if (m_iCode == 0 || m_sAppDetail.isEmpty()) {
        ShowHint(QStringLiteral("模块CODE未设值或场景不存在！"));
        return;
    }
    if (!BuildCondition()) {
        ShowHint(QStringLiteral("【") + windowTitle() + QStringLiteral("】检索条件生成出错！"));
        return;
    }
    // The definitions scene must be the session's current scene, because LoadDefinitions reads the
    // session's resolver without selecting anything. A failure here ends silently.
    if (!GetQelParam()->setSqlAppCodeByID(kMainDataScene, true))
        return;
    LoadDefinitions();
    LoadGridHeight();
    AddFixedTabs();
    // Without tag definitions the first search does not run and the sum-row setting is not
    // applied.
    if (m_TagObjList.Count() > 0) {
        SG->setQelSumVisible(m_bIsSum);
        act_SearchExecute();
    }
}

bool TfStepReportForm::BuildCondition()
{
    // The condition scene is looked up by the module code; an empty scene makes FormShow show its
    // error hint.
    const QString scene = StepReportConditionScene(m_iCode);
    if (scene.isEmpty())
        return false;
    TqelParam *session = GetQelParam();
    QelCondition1->setQelParent(pnlSearchCondition);
    QelCondition1->setQelOjWidth(170);
    QelCondition1->setQelOjHeight(30);
    QelCondition1->setQelITop(10);
    QelCondition1->setQelILeft(0);
    QelCondition1->setQeliStartOJIndex(0);
    QelCondition1->setQeliEndOJCount(1);
    // The condition shares the session's parameter sequence.
    QelCondition1->m_SqlParamSeq = session->qelSqlParamSeq();
    const QString xml = session->getSqlAppDetailByID(scene);
    if (xml.isEmpty() || !QelCondition1->SetXML(xml))
        return false;
    // The search button is placed after the last condition control, then pulled 70 left and 7 up.
    // It gets width 80 and keeps its height, or takes 25 when it has none yet.
    QelCondition1->SetPosition(btnSearch, -1, false);
    btnSearch->move(btnSearch->x() - 70, btnSearch->y() - 7);
    btnSearch->resize(80, btnSearch->height() > 0 ? btnSearch->height() : 25);
    // The panel grows or shrinks to the height the loaded condition reports, if that height is
    // positive.
    const int needed = QelCondition1->QelHeight();
    if (needed > 0 && needed != pnlSearchCondition->height())
        pnlSearchCondition->setFixedHeight(needed);
    if (TDM *dm = GetDM())
        for (QWidget *w : pnlSearchCondition->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
            dm->InitControlStyle(w);
    return true;
}

void TfStepReportForm::LoadDefinitions()
{
    TqelParam *session = GetQelParam();
    TResSql *res = session->qelResSql();
    // The module code goes into the definitions query as the quoted parameter sCode.
    res->AddParam(QStringLiteral("sCode"), QString::number(m_iCode), qelStrQuoted);
    const QString sql = res->getsql();
    TDM *dm = GetDM();
    // Without SQL, a data module or its shared query, both definition lists stay empty, so
    // FormShow runs no search.
    if (sql.isEmpty() || !dm || !dm->qry1)
        return;
    // dm->qry1 is shared: it is closed and given the new SQL before opening, and its records are
    // read straight away.
    TADOQuery *q = dm->qry1;
    q->Close();
    q->setSQL(sql);
    if (!OpenSQL(sql, q))
        return;
    // The row accessor is built once and handed to AddMainDataRow for each record as the cursor
    // advances. Each call gets both lists to fill.
    const TStepRow row = StepRowOf(q);
    for (q->First(); !q->Eof(); q->Next())
        AddMainDataRow(row, m_MainObjList, m_TagObjList);
}

void TfStepReportForm::LoadGridHeight()
{
    // With no stored layout for this module and operator, the grid keeps kGridHeight.
    const auto sql = MainLayoutQuery(m_iCode, GetQelParam()->m_opterID);
    if (!sql)
        return;
    // A local query leaves dm->qry1 alone.
    TADOQuery q;
    if (!OpenSQL(*sql, &q) || q.RecordCount() == 0)
        return;
    q.First();
    bool ok = false;
    // Only the first record counts. For example, " 260 " gives 260, while "0", a negative number
    // or text that is not a number leaves the height unchanged.
    const int h = q.FieldByName(QStringLiteral("SGHeight"))->AsString().trimmed().toInt(&ok);
    if (ok && h > 0)
        SetGridHeight(h);
}

int TfStepReportForm::AddTabs(const std::function<bool(const TBottomTag &)> &wanted, int image)
{
    // Each added tab appends its definition key to m_TagIndexList in the same order as the pages.
    // PCChange relies on a page's index matching its position in that list, and the fixed tabs,
    // added first, take indexes 0 to m_iFixedTagCount-1.
    int added = 0;
    for (int i = 0; i < m_TagObjList.Count(); ++i) {
        const TBottomTag *t = m_TagObjList.At(i);
        if (!wanted(*t))
            continue;
        TDeTabSheet *sheet = nullptr;
        try {
            sheet = PC->AddForm(t->TagName);
        } catch (const EPageLimit &e) {
            ShowHint(e.Message());
            // Hitting the page limit shows its message and ends the walk, so later wanted
            // definitions get no tab.
            break;
        }
        if (!sheet)
            continue; // a tab of that caption is open already
        sheet->setImageIndex(image);
        m_TagIndexList << m_TagObjList.KeyAt(i);
        ++added;
    }
    return added;
}

void TfStepReportForm::AddFixedTabs()
{
    // The fixed tabs are the definitions with TagShow 0 and TagNature 0. They stay open across
    // searches; only tabs after them are closed.
    m_iFixedTagCount += AddTabs(
        [](const TBottomTag &t) { return t.TagShow == 0 && t.TagNature == 0; }, FixedTabImage);
}

// ---- searching ----

void TfStepReportForm::AddConditions(TResSql &res)
{
    bool ok = true;
    // The sequence is read fresh from the panel each time, so the bound m_ConditionSeq always
    // holds the conditions of the latest query.
    m_ConditionSeq = QelCondition1->getConditionSeq(ok, true);
    res.AddParamSeq(m_ConditionSeq);
}

void TfStepReportForm::act_SearchExecute()
{
    // Columns come first: the data scene's title loads them from the dictionary. With no title,
    // the dictionary scene m_sAppDict opens them with the same conditions. With neither, nothing
    // is searched.
    if (m_sAppDetail.isEmpty())
        return;
    TqelParam *session = GetQelParam();
    TResSql *res = session->qelResSql();
    if (!session->setSqlAppCodeByID(m_sAppDetail, true))
        return;
    const QString title = res->QelSTitle();
    if (!title.isEmpty()) {
        if (TDM *dm = GetDM())
            dm->LoadSGDict(SG, title);
    } else if (!m_sAppDict.isEmpty()) {
        // Selecting the dictionary scene replaces the session resolver's contents, so the
        // conditions and sub-parameters are added to the dictionary query here.
        if (!session->setSqlAppCodeByID(m_sAppDict, true))
            return;
        AddConditions(*res);
        // The sub-parameters are only read here; they are cleared after the data query below, so
        // both queries get them.
        if (!m_sSubTraParams.isEmpty())
            AddParamText(*res, m_sSubTraParams);
        if (!SG->OpenDict(res->getsql()))
            return;
    } else {
        return;
    }
    // The data scene is selected again because the dictionary branch left the resolver on the
    // dictionary scene; its parameters are then added once more.
    if (!session->setSqlAppCodeByID(m_sAppDetail, true))
        return;
    AddConditions(*res);
    if (!m_sSubTraParams.isEmpty()) {
        AddParamText(*res, m_sSubTraParams);
        // The text received by GetFmMess is used for one data query only; a later press of the
        // search button runs without it.
        m_sSubTraParams.clear();
    }
    const QString sql = res->getsql();
    // The grid is cleared before the SQL is checked, so an empty statement leaves an empty grid
    // and skips the version bump and tab handling.
    SG->ClearGrid(2);
    if (sql.isEmpty())
        return;
    SG->OpenData(sql, true, false);
    // Each data load raises m_iDataVer, which pages compare in RefreshSearchData. The transfer
    // text is cleared and the drill-down tabs closed because their link rows belong to the old
    // data.
    ++m_iDataVer;
    m_sTraParams.clear();
    CloseDrillTabs();
    AfterSearch();
    // The first fixed tab is activated with m_inChange set, so the change signal is swallowed.
    // PCChange is then called directly, so the page refreshes even when index 0 was already active
    // and no change fired.
    if (m_iFixedTagCount > 0) {
        {
            const QScopedValueRollback<bool> quiet(m_inChange, true);
            PC->setActivePageIndex(0);
        }
        PCChange();
    }
}

// ---- links ----

bool TfStepReportForm::RowMarked(int) const
{
    // The base window marks every row; TfStepReportDean narrows this.
    return true;
}

const TStepMain *TfStepReportForm::LinkAt(int col, int row, bool forMarking) const
{
    // Column 0, row 0 and rows from GetUseRowCount on never carry links.
    if (col < 1 || row < 1 || col >= SG->ColCount() || row >= SG->GetUseRowCount())
        return nullptr;
    if (forMarking && !RowMarked(row))
        return nullptr;
    const QString field = SG->GetFieldName(col);
    if (field.isEmpty())
        return nullptr;
    // The first definition in load order wins: same field name ignoring case, and Row 0 for every
    // row or an exact row number. For example, a definition with Row 3 matches only row 3, and a
    // Row 0 definition listed before it would take row 3 as well.
    for (int i = 0; i < m_MainObjList.Count(); ++i) {
        const TStepMain *m = m_MainObjList.At(i);
        if (m->DictFName.compare(field, Qt::CaseInsensitive) == 0 &&
            (m->Row == 0 || m->Row == row))
            return m;
    }
    return nullptr;
}

void TfStepReportForm::DrawCell(int col, int row, QString &, QPainter *canvas)
{
    // Only the pen turns blue; the text and the background are left to the grid and to overrides.
    if (LinkAt(col, row, true))
        canvas->setPen(QColor(Qt::blue));
}

void TfStepReportForm::MoveCursor(int col, int row, Qt::CursorShape &cursor)
{
    const TStepMain *m = LinkAt(col, row, true);
    // Empty cells get neither the hand cursor nor the link's Hint.
    if (!m || SG->GetCellData(col, row).isEmpty())
        return;
    cursor = Qt::PointingHandCursor;
    SG->SetError(false, m->Hint, col, row);
}

void TfStepReportForm::SGMouseDown(int col, int row)
{
    // The range check is repeated here, and with no link definitions the press does nothing at
    // all.
    if (col < 1 || row < 1 || col >= SG->ColCount() || row >= SG->GetUseRowCount() ||
        m_MainObjList.Count() == 0)
        return;
    // forMarking is false, so a link works on rows RowMarked refuses, such as Dean rows with ID 0,
    // even though they are not drawn as links.
    const TStepMain *m = LinkAt(col, row, false);
    // A press outside any link, or on a link with ID 0, clears the hint line.
    if (!m || m->ID == 0) {
        ShowHintMessage(QString());
        return;
    }
    const TRowValue values = [this, row](const QString &field) {
        return SG->GetValue(field, QString(), row);
    };
    // The link's TraParams are filled from the fields of the pressed row, and the pressed cell's
    // own value is appended.
    const QString text = AppendSelfVal(BuildTransferParams(m->TraParams, values),
                                       SG->GetValue(SG->GetFieldName(col), QString(), row));
    // Pressing the link that is already open does not reload anything; it only brings the first
    // drill-down tab forward, if there is one.
    if (SameParamText(text, m_sTraParams)) {
        if (PC->PageCount() > m_iFixedTagCount) {
            {
                const QScopedValueRollback<bool> quiet(m_inChange, true);
                PC->setActivePageIndex(m_iFixedTagCount);
            }
            PCChange();
        }
        return;
    }
    // The text is stored before tabs are added, so pages created later by PCChange receive it as
    // their main transfer text.
    m_sTraParams = text;
    CloseDrillTabs();
    const qint64 mainID = m->ID;
    // The drill-down tabs are the TagNature 1 definitions whose MainID is the pressed link's ID.
    // They take the indexes right after the fixed tabs.
    const int added = AddTabs(
        [mainID](const TBottomTag &t) { return t.TagNature == 1 && t.MainID == mainID; },
        DrillTabImage);
    // If no tab was added (no definitions, captions already open, or the page limit), the active
    // tab stays as it was.
    if (added > 0) {
        {
            const QScopedValueRollback<bool> quiet(m_inChange, true);
            PC->setActivePageIndex(m_iFixedTagCount);
        }
        PCChange();
    }
}

void TfStepReportForm::CloseDrillTabs()
{
    if (PC->PageCount() == m_iFixedTagCount)
        return;
    // m_bIsClose is raised only for the loop, so changes caused by removing pages do not reach
    // PCChange; the rollback restores its earlier value.
    const QScopedValueRollback<bool> closing(m_bIsClose, true);
    PC->setQelLockTabCount(0);
    // Pages are closed from the last down to m_iFixedTagCount, and the same index is removed from
    // m_TagIndexList, so the list stays parallel to the remaining pages.
    for (int i = PC->PageCount() - 1; i >= m_iFixedTagCount; --i) {
        // The page stores its layout as it closes; its sheet goes with it at once, so that
        // the new tabs may take the same captions.
        if (QPointer<QWidget> form = PC->Pages(i)->QelForm()) {
            // The QPointer turns null if closing already destroyed the form, and the delete then
            // does nothing.
            form->close();
            delete form.data();
        } else {
            // A tab whose page was never created has no form to close, so the sheet itself is
            // closed.
            PC->ClosePage(i, true);
        }
        if (i < m_TagIndexList.size())
            m_TagIndexList.removeAt(i);
    }
    PC->setQelLockTabCount(MaxTabs);
}

void TfStepReportForm::PCChange()
{
    // The busy flag keeps the page's own initialisation or refresh from re-entering PCChange
    // through further tab changes.
    if (m_bIsClose || m_inChange)
        return;
    const QScopedValueRollback<bool> busy(m_inChange, true);
    const int index = PC->ActivePageIndex();
    // An index without a matching definition key, for example during a partial close, shows an
    // error hint instead.
    if (m_TagObjList.Count() == 0 || index < 0 || index >= m_TagObjList.Count() ||
        index >= m_TagIndexList.size()) {
        ShowHint(QStringLiteral("非法操作！"));
        return;
    }
    TBottomTag *t = m_TagObjList.Find(m_TagIndexList[index]);
    if (!t)
        return;
    auto *sheet = qobject_cast<TDeTabSheet *>(PC->Pages(index));
    if (!sheet)
        return;
    // An existing page gets the current condition, transfer text and data version; it reloads only
    // when the version or the text differs from its own.
    if (QWidget *hosted = sheet->QelForm()) {
        if (auto *page = qobject_cast<TfStepReportTagForm *>(hosted))
            page->RefreshSearchData(t, QelCondition1, m_sTraParams, m_iDataVer);
        return;
    }
    // The page kind comes from the definition's iType; an unknown kind leaves the tab empty, and
    // the next selection of that tab tries again.
    TfStepReportTagForm *page = CreateStepReportTag(t->iType);
    if (!page)
        return;
    // The page needs its fields before InitData, because InitData reads tb. It is hosted only
    // after it is initialised; its first show then runs its first search.
    page->tb = t;
    page->m_QelCondition1 = QelCondition1;
    page->m_sMainTraParams = m_sTraParams;
    page->m_iDataVer = m_iDataVer;
    page->setWindowTitle(t->TagName);
    page->InitData();
    PC->HostPage(page, sheet);
    page->SetTabSheet(sheet, 0);
}

// ---- messages, export, closing ----

int TfStepReportForm::GetFmMess(QObject *Sender, TQelfmMess &ReMess)
{
    // Only form messages of type kHandValue that the base class answered with 0 are handled here.
    // Because act_SearchExecute clears the text once it is used, the comparison skips only an
    // empty text, or one still pending from a search that stopped early.
    const int result = TQelForm::GetFmMess(Sender, ReMess);
    if (result != 0 || ReMess.iMessType != qel::fmmess::kHandValue)
        return result;
    if (!SameParamText(ReMess.sValue, m_sSubTraParams)) {
        m_sSubTraParams = ReMess.sValue;
        act_SearchExecute();
    }
    return result;
}

void TfStepReportForm::N1Click()
{
    ShowHint(QStringLiteral("正在导出..."));
    QString why;
    // The export is named after the window title; an empty file name is the failure case, and the
    // reason in why is not shown.
    const QString file = SG->SaveToExcellSheet(windowTitle() + QStringLiteral(".xls"), 1, true,
                                               &why);
    ShowHint(file.isEmpty() ? QStringLiteral("导出失败！") : QStringLiteral("导出完成。"));
}

void TfStepReportForm::SaveLayout()
{
    // The grid-height statements run together through TransSQL. Then each tab that hosts a page
    // saves that page's layout; tabs never opened are skipped.
    if (const auto sqls = MainLayoutStatements(m_iCode, GetQelParam()->m_opterID, GridHeight())) {
        TStringList list;
        for (const QString &s : *sqls)
            list.Add(s);
        TransSQL(list);
    }
    for (int i = 0; i < PC->PageCount(); ++i)
        if (TfStepReportTagForm *page = PageAt(i))
            page->UIControlSave();
}

void TfStepReportForm::closeEvent(QCloseEvent *e)
{
    // A window that was never shown, or has code 0, closes without storing anything.
    if (m_shown && m_iCode != 0)
        SaveLayout();
    TQelForm::closeEvent(e);
}

// ---- the five windows ----

TfStepReportDean::TfStepReportDean(QWidget *parent)
    : TfStepReportForm(StepCodeDean, QStringLiteral("院长相关查询"),
                       QStringLiteral("fStepReportDean_SG"), QString(), false, parent)
{
    setObjectName(QStringLiteral("fStepReportDean"));
    // The Dean window drops row selection, restores the title row height and draws with a 12-point
    // font.
    SG->setQelRowSelect(false);
    SG->setRowHeights(0, -1);
    QFont f = SG->font();
    f.setPointSize(12);
    SG->setFont(f);
    // Only rows whose Flag is "1" (a missing Flag reads as "0") change format, and only in columns
    // whose name contains 类目值, which are right-aligned.
    SG->OnQelCellTextFormat = [this](QObject *, int col, int row, unsigned &fmt) {
        if (row < 1 || SG->GetValue(QStringLiteral("Flag"), QStringLiteral("0"), row) !=
                           QLatin1String("1"))
            return;
        if (SG->GetFieldName(col).contains(QStringLiteral("类目值")))
            fmt = DT_RIGHT;
    };
}

QColor TfStepReportDean::FlagColor(int flag)
{
    // Any Flag outside 0..3 gives an invalid colour, which DrawCell does not apply.
    switch (flag) {
    case 0: return QColor(Qt::white);
    case 1: return ToQColor(TColor(16051931));
    case 2: return ToQColor(TColor(14346748));
    case 3: return ToQColor(TColor(15853019));
    default: return QColor();
    }
}

bool TfStepReportDean::RowMarked(int row) const
{
    // Rows with an empty ID or ID "0" get no link colour or cursor; DrawCell draws the "0" rows
    // bold.
    const QString id = SG->GetValue(QStringLiteral("ID"), QString(), row);
    return !id.isEmpty() && id != QLatin1String("0");
}

void TfStepReportDean::AfterSearch()
{
    // Loading the columns gives the title row its height again.
    SG->setRowHeights(0, -1);
    // Merges run from column 1 to at most column 6 and never past the last column. For example,
    // ColCount 4 merges columns 1..3, and ColCount 1 merges nothing. Listed rows beyond the used
    // rows are skipped.
    const int cols = std::min(6, SG->ColCount() - 1);
    if (cols < 1)
        return;
    for (int row : {1, 5, 6, 12, 13})
        if (row < SG->GetUseRowCount())
            SG->MergeCell(TGridRect{1, row, cols, row});
}

void TfStepReportDean::DrawCell(int col, int row, QString &text, QPainter *canvas)
{
    // The base link colour is applied first; the bold font and the background follow.
    TfStepReportForm::DrawCell(col, row, text, canvas);
    if (col < 1 || row < 1 || col >= SG->GetUseColCount() + 1 || row >= SG->GetUseRowCount())
        return;
    if (SG->GetValue(QStringLiteral("ID"), QString(), row) == QLatin1String("0")) {
        QFont f = canvas->font();
        f.setBold(true);
        canvas->setFont(f);
    }
    // The selected cell keeps the grid's own colours.
    const bool selected = col == SG->Col() && row == SG->Row();
    if (selected)
        return;
    // Flag is trimmed and read as a number; unreadable text reads as 0, which is white. For
    // example, " 2 " picks tint 2.
    QColor back = FlagColor(SG->GetValue(QStringLiteral("Flag"), QStringLiteral("0"), row)
                                .trimmed()
                                .toInt());
    // Columns whose name contains 类目值 stay white whatever the Flag.
    if (SG->GetFieldName(col).contains(QStringLiteral("类目值")))
        back = QColor(Qt::white);
    if (back.isValid())
        canvas->setBrush(back);
}

TfStepReportPatient::TfStepReportPatient(QWidget *parent)
    : TfStepReportForm(StepCodePatient, QStringLiteral("病人相关查询"),
                       QStringLiteral("fStepReportPatientRelate_SG"), QString(), false, parent)
{
    // The Patient window keeps every base default and shows no sum row.
    setObjectName(QStringLiteral("fStepReportPatient"));
}

TfStepReportDept::TfStepReportDept(QWidget *parent)
    : TfStepReportForm(StepCodeDept, QStringLiteral("科室相关查询"),
                       QStringLiteral("fStepReportDept_SG"), QString(), true, parent)
{
    // The Dept, Doc and Fee windows turn the sum row on once their definitions contain tabs.
    setObjectName(QStringLiteral("fStepReportDept"));
}

TfStepReportDoc::TfStepReportDoc(QWidget *parent)
    : TfStepReportForm(StepCodeDoc, QStringLiteral("医生相关查询"),
                       QStringLiteral("fStepReportDoc_SG"), QString(), true, parent)
{
    setObjectName(QStringLiteral("fStepReportDoc"));
}

TfStepReportFee::TfStepReportFee(QWidget *parent)
    : TfStepReportForm(StepCodeFee, QStringLiteral("费用相关查询"),
                       QStringLiteral("fStepReportFee_SG"), QStringLiteral("fStepReportFee_Dict"),
                       true, parent)
{
    // Fee is the only window with a dictionary scene; it is used when its data scene has no title.
    setObjectName(QStringLiteral("fStepReportFee"));
}

void RegisterStepReportWindows()
{
    // Each name maps to a factory that makes a new parentless window each time it is called.
    module::SetWindow(QStringLiteral("TfStepReportDean"), [] { return new TfStepReportDean; });
    module::SetWindow(QStringLiteral("TfStepReportPatient"),
                      [] { return new TfStepReportPatient; });
    module::SetWindow(QStringLiteral("TfStepReportDept"), [] { return new TfStepReportDept; });
    module::SetWindow(QStringLiteral("TfStepReportDoc"), [] { return new TfStepReportDoc; });
    module::SetWindow(QStringLiteral("TfStepReportFee"), [] { return new TfStepReportFee; });
}

} // namespace qel::startup
