/*
 * Runs the knowledge base window, which has two pages switched by a tab strip. On the first page
 * the class tree drives the article grid: LoadKbData fills the fKBDATASG template with the search
 * text, a class sub-query and the chosen label. A row change shows the row's content and labels.
 * Typing in the content box writes back into the grid and records the article in m_edited, and
 * act_SaveExecute later writes all recorded rows in one transaction. Adding, renaming, moving and
 * label upkeep open the modal dialogs of the other files, then reload. The second page loads the
 * AppDetail template whenever the tab changes. The first shown event opens the grid dictionaries
 * and does the first refresh.
 */
#include "modules/knowledge/kb_tool.h"

#include "controls/grids/edits/buttoned_edit.h"
#include "controls/grids/edits/plain_edits.h"
#include "controls/grids/inputgrid/input_grid.h"
#include "controls/grids/trees/tree_view.h"
#include "controls/skin/kiv_page_control.h"
#include "controls/skin/rich_edit.h"
#include "core/session/app_para.h"
#include "core/sql/res_sql.h"
#include "framework/dm.h"
#include "framework/form_ex.h"
#include "framework/sql_steps.h"
#include "modules/knowledge/kb_app_detail.h"
#include "modules/knowledge/kb_article_dialog.h"
#include "modules/knowledge/kb_dialogs.h"
#include "modules/knowledge/kb_label_dialog.h"
#include "modules/knowledge/kb_sql.h"
#include "modules/knowledge/privilege_ids.h"
#include "platform/vcl/ansi_codec.h"
#include "platform/vcl/message_box.h"

#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QShowEvent>
#include <QSplitter>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>

using namespace qel::knowledge;

namespace
{
// One function-local dialog shared by every TfKbTool. SetExportFileDialog replaces it, and while
// it is empty the export falls back to QFileDialog.
TfKbTool::TSaveFileDialog &exportDialog()
{
    static TfKbTool::TSaveFileDialog dialog;
    return dialog;
}

QToolButton *kbToolButton(QWidget *parent, const char *name, QAction *action)
{
    auto *b = new QToolButton(parent);
    b->setObjectName(QLatin1String(name));
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    b->setDefaultAction(action);
    return b;
}

// A search edit of the query bars: no list, a search button, a change after typing pauses.
TkivButtonedEdit *kbSearchEdit(QWidget *parent, const char *name, const QString &caption,
                               const QRect &r)
{
    auto *e = new TkivButtonedEdit(parent);
    e->setObjectName(QLatin1String(name));
    e->setQelLabelPosition(lpLeft);
    e->setQelCaption(caption);
    e->setQelLabelVisible(true);
    e->QelAutoOpen = false;
    e->QelAutoSearch = false;
    e->QelOnlyFocusDropDown = false;
    e->setQelHasButton(true);
    e->setGeometry(r);
    return e;
}

QLabel *kbCaption(QWidget *parent, const QString &text)
{
    auto *l = new QLabel(text, parent);
    l->setContentsMargins(4, 2, 4, 2);
    return l;
}
} // namespace

void TfKbTool::SetExportFileDialog(TSaveFileDialog dialog)
{
    exportDialog() = std::move(dialog);
}

TfKbTool::TfKbTool(QWidget *parent) : TQelForm(parent, ids::kKbTool)
{
    setObjectName(QStringLiteral("fKbTool"));
    setWindowTitle(QStringLiteral("知识库"));
    resize(1000, 640);
    act_Add->setText(QStringLiteral("新增(S)"));
    act_Modify->setText(QStringLiteral("修改(M)"));
    act_Delete->setText(QStringLiteral("删除(D)"));
    act_Close->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_E));
    // Ctrl+S belongs to "新增" in this window, so Save's shortcut is cleared below and the key is
    // not bound twice.
    act_Add->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
    act_Modify->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_M));
    act_Save->setShortcut(QKeySequence());
    act_Save->setToolTip(QStringLiteral("保存在此修改过内容的数据"));
    ac_Exec =
        new TQelAction(QStringLiteral("ac_Exec"), QStringLiteral("执行()"), QKeySequence(), this);
    // Tagged with the free-SQL privilege id. RunFreeSql checks that privilege again whenever it
    // runs.
    SetComponentTag(ac_Exec, ids::kFreeSql);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    buildToolBar(layout);
    kivPage1 = new TkivTabControl(this);
    kivPage1->setObjectName(QStringLiteral("kivPage1"));
    kivPage1->setTabs({QStringLiteral("知识库"), QStringLiteral("应用场景")});
    // The tab control is cut to its strip and only switches. The pages themselves sit in the
    // separate stack, which pageChanged keeps in step.
    kivPage1->setFixedHeight(kivPage1->StripHeight());
    layout->addWidget(kivPage1);
    pages = new QStackedWidget(this);
    pages->setObjectName(QStringLiteral("pages"));
    pages->addWidget(buildKbPage());
    pages->addWidget(buildAppPage());
    layout->addWidget(pages, 1);

    act_Refresh->OnExecute = [this](QObject *) { act_RefreshExecute(); };
    act_Add->OnExecute = [this](QObject *) { act_AddExecute(); };
    act_Modify->OnExecute = [this](QObject *) { act_ModifyExecute(); };
    act_Delete->OnExecute = [this](QObject *) { act_DeleteExecute(); };
    act_Save->OnExecute = [this](QObject *) { act_SaveExecute(); };
    ac_Exec->OnExecute = [this](QObject *) { ac_ExecExecute(); };
    ac_Export->OnExecute = [this](QObject *) { ac_ExportExecute(); };
    kivPage1->OnChange = [this](QObject *) { pageChanged(); };
    Loaded();
}

void TfKbTool::buildToolBar(QVBoxLayout *layout)
{
    auto *bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("pnlTool"));
    auto *barLayout = new QHBoxLayout(bar);
    barLayout->setContentsMargins(4, 2, 4, 2);
    btnRefresh = kbToolButton(bar, "btnRefresh", act_Refresh);
    btnAdd = kbToolButton(bar, "btnAdd", act_Add);
    btnModify = kbToolButton(bar, "btnModify", act_Modify);
    btnDelete = kbToolButton(bar, "btnDelete", act_Delete);
    btnExec = kbToolButton(bar, "btnExec", ac_Exec);
    btnSave = kbToolButton(bar, "btnSave", act_Save);
    btnExport = kbToolButton(bar, "btnExport", ac_Export);
    btnHelp = kbToolButton(bar, "btnHelp", ac_help);
    btnClose = kbToolButton(bar, "btnClose", act_Close);
    for (QToolButton *b :
         {btnRefresh, btnAdd, btnModify, btnDelete, btnExec, btnSave, btnExport, btnHelp, btnClose})
        barLayout->addWidget(b);
    barLayout->addStretch(1);
    layout->addWidget(bar);
}

QWidget *TfKbTool::buildKbPage()
{
    auto *page = new QWidget(this);
    page->setObjectName(QStringLiteral("tsKb"));
    auto *pageLayout = new QVBoxLayout(page);
    pageLayout->setContentsMargins(0, 0, 0, 0);
    auto *split = new QSplitter(Qt::Horizontal, page);
    split->setObjectName(QStringLiteral("splKb"));
    pageLayout->addWidget(split);

    auto *left = new QWidget(split);
    auto *leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(4, 4, 4, 4);
    leftLayout->addWidget(kbCaption(left, QStringLiteral("分类")));
    TV = new TkivTreeView(left);
    TV->setObjectName(QStringLiteral("TV"));
    BindClassTree(TV);
    TV->setToolTip(QStringLiteral("右键增加与修改节点"));
    // A right click also selects the node, so the menu acts on the node under the mouse.
    TV->setRightClickSelect(true);
    TV->setContextMenuPolicy(Qt::CustomContextMenu);
    leftLayout->addWidget(TV, 1);

    auto *right = new QWidget(split);
    auto *rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(4, 4, 4, 4);
    auto *query = new QWidget(right);
    query->setObjectName(QStringLiteral("pnlQuery"));
    query->setFixedHeight(28);
    btnLAB = new TkivButtonedEdit(query);
    btnLAB->setObjectName(QStringLiteral("btnLAB"));
    btnLAB->setQelLabelPosition(lpLeft);
    btnLAB->setQelCaption(QStringLiteral("标签:"));
    btnLAB->setQelLabelVisible(true);
    btnLAB->setQelHasButton(true);
    btnLAB->setToolTip(QStringLiteral("输入标签名称检索，按钮维护标签"));
    btnLAB->setGeometry(44, 3, 200, 22);
    edtsearch = kbSearchEdit(query, "edtsearch", QStringLiteral("检索:"), QRect(300, 3, 260, 22));
    edtsearch->setPlaceholderText(QStringLiteral("标题、内容"));
    rightLayout->addWidget(query);
    rightLayout->addWidget(kbCaption(right, QStringLiteral("数据")));
    SG = new TkivInputGrid(right);
    SG->setObjectName(QStringLiteral("SG"));
    SG->setQelRowSelect(true);
    SG->setContextMenuPolicy(Qt::CustomContextMenu);
    rightLayout->addWidget(SG, 3);
    edtLabShow = new TkivRichEdit(right);
    edtLabShow->setObjectName(QStringLiteral("edtLabShow"));
    edtLabShow->setReadOnly(true);
    edtLabShow->setFixedHeight(26);
    edtLabShow->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    rightLayout->addWidget(edtLabShow);
    rightLayout->addWidget(kbCaption(right, QStringLiteral("数据内容")));
    edtmemo = new TkivMemo(right);
    edtmemo->setObjectName(QStringLiteral("edtmemo"));
    rightLayout->addWidget(edtmemo, 2);
    split->setStretchFactor(0, 1);
    split->setStretchFactor(1, 3);
    split->setSizes({240, 740});

    pmTV = new QMenu(this);
    pmTV->setObjectName(QStringLiteral("pmTV"));
    nTVAdd = pmTV->addAction(QStringLiteral("增加子类"));
    nTVAdd->setObjectName(QStringLiteral("nTVAdd"));
    nTVmoudify = pmTV->addAction(QStringLiteral("修改名称"));
    nTVmoudify->setObjectName(QStringLiteral("nTVmoudify"));
    pmSG = new QMenu(this);
    pmSG->setObjectName(QStringLiteral("pmSG"));
    nSGADDLIST = pmSG->addAction(QStringLiteral("数据增加"));
    nSGADDLIST->setObjectName(QStringLiteral("nSGADDLIST"));
    nSGChanClass = pmSG->addAction(QStringLiteral("分类修改"));
    nSGChanClass->setObjectName(QStringLiteral("nSGChanClass"));

    TV->Loaded();
    SG->Loaded();
    btnLAB->Loaded();
    edtsearch->Loaded();
    edtmemo->Loaded();

    // The press reaches the filter before the tree moves its selection: the menus follow
    // the selection as well.
    TV->OnChange = [this](QObject *, TTreeNode *) {
        // While act_RefreshExecute rebuilds the tree, m_loadingTree holds back the reload on each
        // selection change, and one load follows the rebuild instead.
        UpdateTreeMenu(false);
        if (!m_loadingTree)
            LoadKbData();
    };
    connect(TV, &QWidget::customContextMenuRequested, this, [this](const QPoint &pos) {
        UpdateTreeMenu(false);
        pmTV->popup(TV->viewport()->mapToGlobal(pos));
    });
    connect(SG, &QWidget::customContextMenuRequested, this, [this](const QPoint &pos) {
        // The grid's menu also re-checks the tree items, since both menus share them, and decides
        // whether "分类修改" is shown.
        UpdateTreeMenu(true);
        pmSG->popup(SG->viewport()->mapToGlobal(pos));
    });
    connect(nTVAdd, &QAction::triggered, this, [this] { nTVAddClick(); });
    connect(nTVmoudify, &QAction::triggered, this, [this] { nTVmoudifyClick(); });
    connect(nSGADDLIST, &QAction::triggered, this, [this] { act_Add->Execute(nSGADDLIST); });
    connect(nSGChanClass, &QAction::triggered, this, [this] { nSGChanClassClick(); });
    SG->OnQelRowChange = [this](QObject *, int) { SGClick(); };
    connect(edtmemo, &QPlainTextEdit::textChanged, this, [this] { edtmemoChange(); });
    edtsearch->OnQelDelayChange = [this](QObject *) { LoadKbData(); };
    edtsearch->OnQelButtonClick = [this](QObject *, int, int, QString &, QString &, bool &) {
        LoadKbData();
    };
    // Picking a label from the list reloads the grid filtered by it. Clearing the text reloads it
    // unfiltered, but partly typed text does not reload.
    btnLAB->OnQelSelected = [this](QObject *) { LoadKbData(); };
    btnLAB->OnQelChange = [this](QObject *) {
        if (btnLAB->text().isEmpty())
            LoadKbData();
    };
    btnLAB->OnQelButtonClick = [this](QObject *, int, int, QString &, QString &, bool &cancel) {
        // Setting cancel stops the edit's own button handling; the label dialog opens instead.
        cancel = true;
        btnLABButtonClick();
    };
    // The viewports are filtered for presses, double clicks and the wheel; see eventFilter.
    TV->viewport()->installEventFilter(this);
    SG->viewport()->installEventFilter(this);
    return page;
}

QWidget *TfKbTool::buildAppPage()
{
    auto *page = new QWidget(this);
    page->setObjectName(QStringLiteral("tsApp"));
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(4, 4, 4, 4);
    auto *query = new QWidget(page);
    query->setObjectName(QStringLiteral("pnlAppQuery"));
    query->setFixedHeight(28);
    edtAppSearch =
        kbSearchEdit(query, "edtAppSearch", QStringLiteral("检索:"), QRect(44, 3, 260, 22));
    layout->addWidget(query);
    layout->addWidget(kbCaption(page, QStringLiteral("数据")));
    SG1 = new TkivInputGrid(page);
    SG1->setObjectName(QStringLiteral("SG1"));
    SG1->setQelRowSelect(true);
    SG1->setContextMenuPolicy(Qt::CustomContextMenu);
    layout->addWidget(SG1, 3);
    edtAppShow = new TkivRichEdit(page);
    edtAppShow->setObjectName(QStringLiteral("edtAppShow"));
    edtAppShow->setReadOnly(true);
    edtAppShow->setFixedHeight(26);
    edtAppShow->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    layout->addWidget(edtAppShow);
    layout->addWidget(kbCaption(page, QStringLiteral("数据内容")));
    kivREContent = new TkivMemo(page);
    kivREContent->setObjectName(QStringLiteral("kivREContent"));
    kivREContent->setReadOnly(true);
    layout->addWidget(kivREContent, 2);

    pmSG1 = new QMenu(this);
    pmSG1->setObjectName(QStringLiteral("pmSG1"));
    N1 = pmSG1->addAction(QStringLiteral("新增"));
    N1->setObjectName(QStringLiteral("N1"));
    // Listed as the page always had them; they do nothing.
    for (const QString &text :
         {QStringLiteral("修改"), QStringLiteral("删除"), QStringLiteral("执行")})
        pmSG1->addAction(text)->setEnabled(false);

    SG1->Loaded();
    edtAppSearch->Loaded();
    kivREContent->Loaded();
    SG1->OnQelRowChange = [this](QObject *, int) { SG1Click(); };
    connect(SG1, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &pos) { pmSG1->popup(SG1->viewport()->mapToGlobal(pos)); });
    connect(N1, &QAction::triggered, this, [this] { N1Click(); });
    edtAppSearch->OnQelDelayChange = [this](QObject *) { edtAppSearchChange(); };
    edtAppSearch->OnQelButtonClick = [this](QObject *, int, int, QString &, QString &, bool &) {
        edtAppSearchChange();
    };
    SG1->viewport()->installEventFilter(this);
    return page;
}

void TfKbTool::showEvent(QShowEvent *e)
{
    TQelForm::showEvent(e);
    // Runs once, and only on a show the program asks for.
    if (m_shown || e->spontaneous())
        return;
    m_shown = true;
    kivPage1->SetTabIndex(0);
    pages->setCurrentIndex(0);
    SG->OpenDict(GetDataDictSQL(QStringLiteral("t_kb_data"), true));
    SG1->OpenDict(GetDataDictSQL(QStringLiteral("t_sys_app_detail_kb"), true));
    // The label list offers only labels in use (state 0) whose name matches the typed text.
    btnLAB->QelInputPara()->s_SQL = QStringLiteral(
        "select id 编号,name 名称 from t_kb_label where state = 0 and name like '%{QELHISV3}%'");
    // The first refresh loads the tree and the articles of its first class.
    act_RefreshExecute();
}

bool TfKbTool::eventFilter(QObject *watched, QEvent *e)
{
    if (TV && watched == TV->viewport() && e->type() == QEvent::MouseButtonPress) {
        UpdateTreeMenu(false);
    } else if (SG && watched == SG->viewport()) {
        if (e->type() == QEvent::MouseButtonPress) {
            UpdateTreeMenu(true);
        } else if (e->type() == QEvent::MouseButtonDblClick &&
                   static_cast<QMouseEvent *>(e)->button() == Qt::LeftButton &&
                   SG->Row() >= SG->FixedRows()) {
            // A left double click on a data row opens the change dialog. Returning true keeps the
            // grid from handling the click itself.
            act_Modify->Execute(SG);
            return true;
        } else if (e->type() == QEvent::Wheel) {
            // Each wheel event moves one row, whatever its size: up goes to the row above, down to
            // the row below. Returning true even for a zero delta means the grid never scrolls by
            // the wheel itself.
            const int dy = static_cast<QWheelEvent *>(e)->angleDelta().y();
            if (dy != 0)
                wheelRow(dy > 0 ? -1 : 1);
            return true;
        }
    } else if (SG1 && watched == SG1->viewport() && e->type() == QEvent::MouseButtonDblClick &&
               static_cast<QMouseEvent *>(e)->button() == Qt::LeftButton &&
               SG1->Row() >= SG1->FixedRows()) {
        // A double click on a data row of the second page opens the template dialog, as the menu's
        // "新增" does.
        N1Click();
        return true;
    }
    return TQelForm::eventFilter(watched, e);
}

// ---- the class tree and the articles ----

TTreeNode *TfKbTool::selectedNode() const
{
    return TV->Selected();
}

bool TfKbTool::isRoot(const TTreeNode *node) const
{
    // The root is the node whose data id equals the tree's root id "0".
    return node && node->Data() && node->Data()->sID == TV->QelRootID();
}

QString TfKbTool::currentDid() const
{
    // Rows past the used ones hold no article, so they give an empty id, just as header rows do.
    if (SG->Row() < SG->FixedRows() || SG->Row() >= SG->GetUseRowCount())
        return QString();
    const std::optional<qint64> id = qel::sql::ParseRowId(SG->GetValue(QStringLiteral("did")));
    // Callers treat the empty text as "no article selected".
    return id ? QString::number(*id) : QString();
}

QString TfKbTool::currentLabelId() const
{
    // An empty edit means no label filter, whatever value the edit may still hold.
    if (btnLAB->text().trimmed().isEmpty())
        return QString();
    const std::optional<qint64> id = qel::sql::ParseRowId(btnLAB->GetValue(QString()));
    return id ? QString::number(*id) : QString();
}

void TfKbTool::act_RefreshExecute()
{
    // The flag is raised around the rebuild so the selection changes inside LoadClassTree do not
    // each reload the grid.
    m_loadingTree = true;
    LoadClassTree(TV);
    m_loadingTree = false;
    LoadKbData();
    SetControlFocus(TV);
}

bool TfKbTool::LoadKbData()
{
    TTreeNode *node = selectedNode();
    const std::optional<qint64> nodeId =
        node && node->Data() ? qel::sql::ParseRowId(node->Data()->sID) : std::nullopt;
    // TVCnodeid is refreshed on every load and read by the add, rename and data-add actions. The
    // root gives "0", and a node without a parsable id gives an empty text.
    TVCnodeid = nodeId ? QString::number(*nodeId) : QString();
    const QString label = currentLabelId();
    TqelParam *session = GetQelParam();
    // A missing template is shown by the session itself.
    if (!session->setSqlAppCode(QStringLiteral("sg"), QStringLiteral("fKBDATASG")))
        return false;
    TResSql *res = session->qelResSql();
    res->AddParam(QStringLiteral("condition"), edtsearch->text().trimmed(), qelStrQuoted);
    // A chosen label lifts the class limit. For example, node 12 with label 5 searches every class
    // in use for label 5.
    res->AddParam(QStringLiteral("tvcidsql"),
                  ClassIdSubQuery(label.isEmpty() ? nodeId : std::nullopt), qelStrBare);
    res->AddParam(QStringLiteral("labelsid"), label, qelStrQuoted);
    const QString sql = res->getsql();
    // Unsaved content edits are dropped together with the old rows.
    m_edited.clear();
    // An empty statement counts as a failed load, and the grid is not opened.
    const bool ok = !sql.isEmpty() && SG->OpenData(sql, true);
    // The content box and the label line follow the new current row, or are emptied when there is
    // none.
    SGClick();
    return ok;
}

void TfKbTool::SGClick()
{
    const bool hasRow = SG->Row() >= SG->FixedRows() && SG->Row() < SG->GetUseRowCount();
    // The flag keeps edtmemoChange from treating this fill as a user's edit.
    m_settingMemo = true;
    edtmemo->setText(hasRow ? SG->GetValue(QStringLiteral("content")) : QString());
    m_settingMemo = false;
    edtLabShow->QelClear();
    edtLabShow->addValue(QStringLiteral("标签: "),
                         hasRow ? SG->GetValue(QStringLiteral("labelnames")) : QString(),
                         QString());
}

void TfKbTool::edtmemoChange()
{
    if (m_settingMemo)
        return;
    // Only a row with a valid article id records an edit, so typing with no row selected changes
    // nothing in the grid.
    const std::optional<qint64> did = qel::sql::ParseRowId(currentDid());
    if (!did)
        return;
    // The text goes into the grid's cell; act_SaveExecute later reads it from there and not from
    // the box.
    SG->SetValue(QStringLiteral("content"), edtmemo->Text(), SG->Row());
    m_edited.insert(*did);
}

void TfKbTool::UpdateTreeMenu(bool fromGrid)
{
    TTreeNode *node = selectedNode();
    const bool classNode = node && !isRoot(node);
    // Adding a class is offered on any node, the root included, where it adds a top-level class.
    // Renaming and adding data need a class node.
    nTVAdd->setVisible(node != nullptr);
    nTVmoudify->setVisible(classNode);
    nSGADDLIST->setVisible(classNode);
    if (!fromGrid)
        return;
    const int row = SG->Row();
    // "分类修改" shows only when the current row is a used row and lies between TopRow and TopRow plus
    // VisibleRowCount minus 1.
    nSGChanClass->setVisible(row >= SG->FixedRows() && row < SG->GetUseRowCount() &&
                             row >= SG->TopRow() && row < SG->TopRow() + SG->VisibleRowCount());
}

void TfKbTool::wheelRow(int steps)
{
    // For example, row 3 with steps -1 goes to row 2. Past the first or last used row nothing
    // moves.
    const int row = SG->Row() + steps;
    if (row < SG->FixedRows() || row >= SG->GetUseRowCount())
        return;
    const int classCol = SG->GetFieldCol(QStringLiteral("classid"));
    SG->setFocus();
    // The focus goes to the classid column when the grid has one, else it stays in the current
    // column.
    SG->SetCellFocus(classCol >= 0 ? classCol : SG->Col(), row);
    SGClick();
}

// ---- actions ----

void TfKbTool::nTVAddClick()
{
    TQelFormEx::TEventLock lock(QelFormEx1, nTVAdd);
    if (lock.Skipped())
        return;
    TKbADDTV dialog;
    // Without a parsed node id, the new class goes under the root.
    if (dialog.initClass(1, TVCnodeid.isEmpty() ? TV->QelRootID() : TVCnodeid, QString()))
        ShowKbDialog(&dialog);
    // The refresh runs whether the dialog saved, was closed, or was never shown.
    act_RefreshExecute();
}

void TfKbTool::nTVmoudifyClick()
{
    TTreeNode *node = selectedNode();
    // Checked before the lock, so a refused rename does not take it.
    if (!node || isRoot(node)) {
        ShowHintMessage(QStringLiteral("该节点不允许修改名称"), true, 1500);
        return;
    }
    TQelFormEx::TEventLock lock(QelFormEx1, nTVmoudify);
    if (lock.Skipped())
        return;
    TKbADDTV dialog;
    if (dialog.initClass(2, TVCnodeid, node->Text()))
        ShowKbDialog(&dialog);
    act_RefreshExecute();
}

void TfKbTool::act_AddExecute()
{
    TTreeNode *node = selectedNode();
    // An empty TVCnodeid means the selected node's id did not parse.
    if (!node || isRoot(node) || TVCnodeid.isEmpty()) {
        ShowHintMessage(QStringLiteral("请选择下一节点"), true, 1500);
        return;
    }
    TQelFormEx::TEventLock lock(QelFormEx1, act_Add);
    if (lock.Skipped())
        return;
    TfKBDADDSG dialog;
    // Mode 1 with the class id: new articles go into that class.
    if (dialog.initFm(1, TVCnodeid, int(ids::kKbTool)))
        ShowKbDialog(&dialog);
    LoadKbData();
}

void TfKbTool::act_ModifyExecute()
{
    const QString did = currentDid();
    if (did.isEmpty()) {
        ShowHintMessage(QStringLiteral("请选择要修改的数据"), true, 1500);
        return;
    }
    TQelFormEx::TEventLock lock(QelFormEx1, act_Modify);
    if (lock.Skipped())
        return;
    TfKBDADDSG dialog;
    if (dialog.initFm(2, did, int(ids::kKbTool)))
        ShowKbDialog(&dialog);
    // The grid reloads after the dialog in any case, which also drops unsaved content edits.
    LoadKbData();
}

void TfKbTool::nSGChanClassClick()
{
    const QString did = currentDid();
    if (did.isEmpty()) {
        ShowHintMessage(QStringLiteral("请选择要修改的数据"), true, 1500);
        return;
    }
    TQelFormEx::TEventLock lock(QelFormEx1, nSGChanClass);
    if (lock.Skipped())
        return;
    TfChangKBDSG dialog;
    // The row's classid is what the dialog shows as the original class.
    dialog.setvalue(did, SG->GetValue(QStringLiteral("classid")));
    ShowKbDialog(&dialog);
    LoadKbData();
}

void TfKbTool::act_DeleteExecute()
{
    TTreeNode *node = selectedNode();
    if (!node) {
        ShowHintMessage(QStringLiteral("您未选择到应用场景！"), true, 1500);
        return;
    }
    TQelFormEx::TEventLock lock(QelFormEx1, act_Delete);
    if (lock.Skipped())
        return;
    TAppPara *para = GetAppPara();
    // The control the user worked in last: a tool button takes no focus, and a dialog
    // closed a moment ago may leave the window itself inactive.
    QWidget *last = focusWidget();
    // within is true for w itself or any widget inside it. Which one holds the focus decides
    // whether a class or an article is deleted.
    const auto within = [last](QWidget *w) { return last && (last == w || w->isAncestorOf(last)); };
    if (within(TV)) {
        const std::optional<qint64> id = qel::sql::ParseRowId(TVCnodeid);
        // The root and a node without a numeric id are refused.
        if (isRoot(node) || !id) {
            ShowHintMessage(QStringLiteral("该节点不允许删除"), true, 1500);
        } else if (para &&
                   para->qelMessageBox(QStringLiteral("是否确认删除知识库分类 名称：") +
                                           node->Text(),
                                       MB_YESNO | MB_ICONQUESTION) == IDYES &&
                   ExecSQL(QStringLiteral("update t_kb_class set state = 1 where id=") +
                           QString::number(*id))) {
            // The selection moves to the parent before the node is removed, so the tree does not
            // stay selected on a deleted node.
            TTreeNode *parentNode = node->Parent();
            if (parentNode)
                TV->setSelected(parentNode);
            TV->DeleteNode(node);
        }
    } else if (within(SG)) {
        const QString did = currentDid();
        if (!did.isEmpty() && para &&
            para->qelMessageBox(QStringLiteral("是否确认删除知识库数据 标题：") +
                                    SG->GetValue(QStringLiteral("title")),
                                MB_YESNO | MB_ICONQUESTION) == IDYES &&
            ExecSQL(QStringLiteral("update t_kb_data set state = 1 where id=") + did))
            SG->DeleteRow(SG->Row());
    }
    // With the focus in neither the tree nor the grid, nothing is deleted, but the window still
    // refreshes.
    act_RefreshExecute();
}

void TfKbTool::ac_ExecExecute()
{
    TQelFormEx::TEventLock lock(QelFormEx1, ac_Exec);
    if (lock.Skipped())
        return;
    // The article id and title only feed the log row. With no row selected, both are empty.
    const QString did = currentDid();
    const QString title = did.isEmpty() ? QString() : SG->GetValue(QStringLiteral("title"));
    // What runs is the box's current text, which may hold edits that are not yet saved.
    if (RunFreeSql(this, edtmemo->Text(), QStringLiteral("执行知识库SQL"), title, did,
                   QStringLiteral("执行出错！")) == TFreeSqlResult::Done)
        act_RefreshExecute();
}

void TfKbTool::act_SaveExecute()
{
    TQelFormEx::TEventLock lock(QelFormEx1, act_Save);
    if (lock.Skipped())
        return;
    if (m_edited.isEmpty()) {
        ShowHintMessage(QStringLiteral("没有修改过的数据"), false, 1500);
        return;
    }
    // An operator id that does not parse is written as SQL null.
    const std::optional<qint64> opter = qel::sql::ParseRowId(GetQelParam()->m_opterID);
    TResSql *res = GetQelParam()->qelResSql();
    TStringList sqls;
    for (int r = SG->FixedRows(); r < SG->GetUseRowCount(); ++r) {
        const std::optional<qint64> did =
            qel::sql::ParseRowId(SG->GetValue(QStringLiteral("did"), QString(), r));
        // Only rows recorded in m_edited are written.
        if (!did || !m_edited.contains(*did))
            continue;
        const QString title = SG->GetValue(QStringLiteral("title"), QString(), r);
        const QString content = SG->GetValue(QStringLiteral("content"), QString(), r);
        // A row without title or content saves nothing at all.
        if (title.trimmed().isEmpty() || content.trimmed().isEmpty()) {
            // One row without title or content stops the whole save before anything runs. m_edited
            // is kept, so the rows can be fixed and saved again.
            ShowHintMessage(QStringLiteral("保存失败"), true, 1500);
            return;
        }
        res->setTable(QStringLiteral("t_kb_data"), QStringLiteral("id = ") + QString::number(*did),
                      true);
        res->AddParam(QStringLiteral("title"), title, qelStrQuoted);
        res->AddParam(QStringLiteral("content"), content, qelStrQuoted);
        res->AddParam(QStringLiteral("optid"),
                      opter ? QString::number(*opter) : QStringLiteral("null"), qelStrBare);
        const QString sql = res->getUpdate(false);
        if (sql.isEmpty()) {
            ShowHintMessage(QStringLiteral("保存失败"), true, 1500);
            return;
        }
        sqls.Add(sql);
    }
    // TransSQL runs all updates as one transaction.
    if (sqls.Count() == 0 || !TransSQL(sqls)) {
        ShowHintMessage(QStringLiteral("保存失败"), true, 1500);
        return;
    }
    // The record is cleared only after the transaction succeeds.
    m_edited.clear();
    ShowHintMessage(QStringLiteral("保存成功"), false, 1500);
}

void TfKbTool::ac_ExportExecute()
{
    const QString file =
        exportDialog()
            ? exportDialog()(this)
            : QFileDialog::getSaveFileName(this, QStringLiteral("导出"), QString(),
                                           QStringLiteral("文本文件 (*.txt);;所有文件 (*)"));
    if (file.isEmpty())
        return;
    QString text;
    // Every grid row up to RowCount is written, empty ones included, each followed by CRLF.
    for (int r = SG->FixedRows(); r < SG->RowCount(); ++r)
        text += SG->GetValue(QStringLiteral("content"), QString(), r) + QStringLiteral("\r\n");
    QFile out(file);
    // The file is opened for appending, so an existing file is extended rather than replaced. The
    // text is encoded with qel::ansi::encode.
    if (!out.open(QIODevice::WriteOnly | QIODevice::Append) ||
        out.write(qel::ansi::encode(text)) < 0) {
        ShowHintMessage(QStringLiteral("导出失败：") + out.errorString(), true, 1500);
        return;
    }
    ShowHintMessage(QStringLiteral("导出成功"), false, 1500);
}

void TfKbTool::btnLABButtonClick()
{
    TfKbLabAdd dialog;
    ShowKbDialog(&dialog);
    // Reloaded after the label dialog, since label names and states may have changed.
    LoadKbData();
}

// ---- page "应用场景" ----

void TfKbTool::pageChanged()
{
    // Tab 1 shows the second page and any other index shows the first. The template list reloads
    // on every change, even when the first page is shown.
    pages->setCurrentIndex(kivPage1->TabIndex() == 1 ? 1 : 0);
    edtAppSearchChange();
}

bool TfKbTool::edtAppSearchChange()
{
    TqelParam *session = GetQelParam();
    if (!session->setSqlAppCode(QStringLiteral("sg"), QStringLiteral("AppDetail")))
        return false;
    const QString sql = session->qelResSql()->getsql();
    // An empty statement counts as a failed load.
    const bool ok = !sql.isEmpty() && SG1->OpenData(sql, true);
    SG1Click();
    return ok;
}

void TfKbTool::SG1Click()
{
    const bool hasRow = SG1->Row() >= SG1->FixedRows() && SG1->Row() < SG1->GetUseRowCount();
    kivREContent->setText(hasRow ? SG1->GetValue(QStringLiteral("content")) : QString());
    edtAppShow->QelClear();
    edtAppShow->addValue(QStringLiteral("名称: "),
                         hasRow ? SG1->GetValue(QStringLiteral("name")) : QString(), QString());
}

void TfKbTool::N1Click()
{
    TQelFormEx::TEventLock lock(QelFormEx1, N1);
    if (lock.Skipped())
        return;
    const bool hasRow = SG1->Row() >= SG1->FixedRows() && SG1->Row() < SG1->GetUseRowCount();
    TfKBAppDetailADD dialog;
    // Without a data row, the dialog gets an empty value.
    dialog.initFm(1, hasRow ? SG1->GetValue(QStringLiteral("id")).trimmed() : QString(),
                  int(ids::kKbTool));
    // The template grid is not reloaded after this dialog.
    ShowKbDialog(&dialog);
}
