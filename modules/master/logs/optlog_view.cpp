/*
 * Browses the operation log by module. The tree holds the privilege menus, their modules and
 * module windows. Selecting a node, changing either time, the search kind or the search text
 * reruns the paged query (app "sgSysOptlog", code "sg") and then a count query for the status bar
 * total. m_datesBySystem is raised while the code sets the two times itself, so those changes do
 * not each trigger a query. The import button asks the log server, through the application's TCP
 * client, to import whole months. It is shown only when the server reports a new enough version.
 */
#include "modules/master/logs/optlog_view.h"

#include "controls/grids/edits/buttoned_edit.h"
#include "controls/grids/edits/combo_edit.h"
#include "controls/grids/edits/date_edits.h"
#include "controls/grids/inputgrid/input_grid.h"
#include "controls/grids/trees/tree_view.h"
#include "controls/skin/kiv_page_control.h"
#include "controls/skin/status_bar.h"
#include "core/session/app_para.h"
#include "core/text/token_text.h"
#include "core/transport/mess_head.h"
#include "core/transport/tcp_client.h"
#include "framework/dm.h"
#include "modules/master/dictionaries/dict_pattern.h"
#include "modules/shared/baseforms/set_page.h"
#include "platform/vcl/date_time.h"
#include "platform/vcl/format.h"
#include "platform/vcl/sysutils.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QShowEvent>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace
{
// Tab and caption text used when the chosen node has no name.
const char *const kOptLogAllNodes = "所有日志";

// Null when there are no application parameters. The version checks and the import treat null as
// no server.
TkivTCPClient *optLogServerClient()
{
    TAppPara *para = GetAppPara();
    return para ? para->ATCPClient.data() : nullptr;
}

QString optLogTimeText(const TkivDateTimeEdit *edit)
{
    // In this pattern nn means minutes. The text goes into the query as a quoted parameter.
    return FormatDateTime(QStringLiteral("yyyy-mm-dd hh:nn:ss"), edit->DateTime());
}
} // namespace

TfmOptlogView::TfmOptlogView(QWidget *parent) : TfTreeBase(parent, kMenuID)
{
    setObjectName(QStringLiteral("fmOptlogView"));
    setWindowTitle(QStringLiteral("操作日志"));
    m_iPrivilegeID = kMenuID;
    s_AppEnvName = QStringLiteral("T_Sys_Opt_Log");
    // The menus, their modules and the windows of the modules; this window left out.
    m_sTVInitSql =
        QStringLiteral(
            "select code id ,name ,pcode pid from t_sys_privilege where state = 0 and  code not in "
            "(%1) and (right(pcode, 5)='00000' or pcode = 0 or right(code, 3)='000' or "
            "right(pcode,3)='099')  order by pid,code")
            .arg(kMenuID);
    grpClassFroup->setText(QStringLiteral("功能模块"));
    // Nodes whose pid is 0 are the top level of the tree.
    TV->setQelRootID(QStringLiteral("0"));
    // One tab, named after the chosen node; nothing here is disabled or enabled.
    TC->setTabs({QString::fromUtf8(kOptLogAllNodes)});
    qel::master::HideToolBarWidget(ToolBar2, btnstate);
    bteSearch->setPlaceholderText(QStringLiteral("按检索类型输入"));
    bteSearch->setToolTip(bteSearch->placeholderText());

    auto *treeSearch = new QWidget(pnlTree);
    auto *treeSearchLayout = new QHBoxLayout(treeSearch);
    treeSearchLayout->setContentsMargins(0, 0, 0, 0);
    auto *treeSearchLabel = new QLabel(QStringLiteral("检索："), treeSearch);
    edtTVSearch = new QLineEdit(treeSearch);
    edtTVSearch->setObjectName(QStringLiteral("edtTVSearch"));
    // Names are searched by at most five characters.
    edtTVSearch->setMaxLength(5);
    edtTVSearch->setToolTip(QStringLiteral("输入之后按回车检索下一个"));
    treeSearchLabel->setBuddy(edtTVSearch);
    treeSearchLayout->addWidget(treeSearchLabel);
    treeSearchLayout->addWidget(edtTVSearch, 1);
    // Index 1 places the search row directly after the panel's first layout item.
    static_cast<QVBoxLayout *>(pnlTree->layout())->insertWidget(1, treeSearch);
    // Enter looks for the next match after the current selection. F3 on the tree does the same
    // through eventFilter.
    connect(edtTVSearch, &QLineEdit::returnPressed, this,
            [this] { SearchTVName(edtTVSearch->text()); });
    TV->installEventFilter(this);

    // Search kind, presets and the two times beside the search box.
    auto *searchRow = static_cast<QHBoxLayout *>(kivPanel1->layout());
    cbeType = new TkivComboEdit(kivPanel1);
    cbeType->setObjectName(QStringLiteral("cbeType"));
    cbeType->setFixedWidth(100);
    bteSearch->setFixedWidth(180);
    // The search kind sits directly after the search box in the same row.
    searchRow->insertWidget(searchRow->indexOf(bteSearch) + 1, cbeType);
    // Presets and the two times on a row of their own.
    QHBoxLayout *timeRow = qel::master::AddFilterRow(this);
    QWidget *timePanel = timeRow->parentWidget();
    dtDR = new TkivDateRange(timePanel);
    dtDR->setObjectName(QStringLiteral("dtDR"));
    dtDR->setFixedWidth(80);
    auto *beginLabel = new QLabel(QStringLiteral("时间："), timePanel);
    DateBegin = new TkivDateTimeEdit(timePanel);
    DateBegin->setObjectName(QStringLiteral("DateBegin"));
    DateBegin->QelSetDateFormat(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    auto *endLabel = new QLabel(QStringLiteral("至"), timePanel);
    DateEnd = new TkivDateTimeEdit(timePanel);
    DateEnd->setObjectName(QStringLiteral("DateEnd"));
    DateEnd->QelSetDateFormat(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    for (TkivDateTimeEdit *edit : {DateBegin, DateEnd})
        edit->setFixedWidth(170);
    for (QWidget *w : {static_cast<QWidget *>(dtDR), static_cast<QWidget *>(beginLabel),
                       static_cast<QWidget *>(DateBegin), static_cast<QWidget *>(endLabel),
                       static_cast<QWidget *>(DateEnd)})
        timeRow->addWidget(w);
    timeRow->addStretch(1);
    for (TkivDateTimeEdit *edit : {DateBegin, DateEnd})
        connect(edit, &QDateTimeEdit::dateTimeChanged, this, [this] { datesChanged(); });
    dtDR->OnQelRangeChange = [this](QObject *, TDateTime, TDateTime) {
        // Whole days: from the first day's first second to the last day's last.
        m_datesBySystem = true;
        DateBegin->setDateTime(dtDR->QelFromDate());
        // Each setDateTime emits dateTimeChanged. With the flag raised, datesChanged ignores both,
        // and a single requery follows below.
        DateEnd->setDateTime(dtDR->QelToDate());
        m_datesBySystem = false;
        if (isVisible())
            bteSearchQelDelayChange();
    };

    act_ImportLog = new TQelAction(QStringLiteral("act_ImportLog"), QStringLiteral("导入日志"),
                                   QKeySequence(), this);
    // An action with no caption whose handler does nothing.
    ac_Reload = new TQelAction(QStringLiteral("ac_Reload"), QString(), QKeySequence(), this);
    act_Refresh->setShortcut(QKeySequence(Qt::Key_F5));

    using qel::master::AddListButton;
    btnImport = AddListButton(this, "btnImport", act_ImportLog);
    pmImport = new QMenu(btnImport);
    const QStringList imports{QStringLiteral("导入本月（默认）"), QStringLiteral("导入上月"),
                              QStringLiteral("导入近3个月"), QStringLiteral("导入近6个月")};
    // The menu position is the tag ImportMonths reads: 0 this month, 1 last month, 2 the last
    // three months, 3 the last six.
    for (int tag = 0; tag < imports.size(); ++tag)
        connect(pmImport->addAction(imports[tag]), &QAction::triggered, this,
                [this, tag] { ImportLog(tag); });
    btnImport->setMenu(pmImport);
    // The button's main part runs act_ImportLog, which imports this month; its arrow opens the
    // menu.
    btnImport->setPopupMode(QToolButton::MenuButtonPopup);
    btnRefresh = AddListButton(this, "btnRefresh", act_Refresh);
    btnExport = AddListButton(this, "btnExport", ac_Export);
    btnShowCol = AddListButton(this, "btnShowCol", ac_ShowCol);
    btnClose = AddListButton(this, "btnClose", act_Close);

    act_ImportLog->OnExecute = [this](QObject *) { ImportLog(0); };
    ac_Reload->OnExecute = [](QObject *) {};
    act_Refresh->OnExecute = [this](QObject *) { act_RefreshLogExecute(); };
    FormCreate();

    // The search kinds come from the site's list.
    if (GetQelParam()->setSqlAppCode(QStringLiteral("cbb"), QStringLiteral("OptLog"))) {
        const QString sql = GetQelParam()->qelResSql()->getsql();
        if (!sql.isEmpty() && OpenSQL(sql, &cbeType->QelDataSet()))
            cbeType->UpdateData(cbeType->QelDataSet());
    }
    connect(cbeType, &QComboBox::currentIndexChanged, this, [this] {
        if (isVisible())
            bteSearchQelDelayChange();
    });
}

TfmOptlogView::~TfmOptlogView()
{
    TV->OnChange = nullptr;
}

// The kind is an index into the list, so "3" gives "optername". "6", "-1" or non-numeric text
// gives an empty name, and the caller then drops the search text.
QString TfmOptlogView::SearchParamName(const QString &kind)
{
    static const QStringList names{QStringLiteral("condition"),  QStringLiteral("PCName"),
                                   QStringLiteral("PCIP"),       QStringLiteral("optername"),
                                   QStringLiteral("optsubject"), QStringLiteral("message")};
    bool ok = false;
    const int k = kind.trimmed().toInt(&ok);
    return ok && k >= 0 && k < names.size() ? names[k] : QString();
}

bool TfmOptlogView::bteSearchQelDelayChange()
{
    TqelParam *session = GetQelParam();
    // Without the grid query, or without a selected node, nothing is loaded and the grid keeps its
    // rows.
    if (!session->setSqlAppCode(QStringLiteral("sg"), QStringLiteral("sgSysOptlog")))
        return false;
    TTreeNode *node = TV->Selected();
    if (!node)
        return false;
    const QString name = TV->GetValue(node, QStringLiteral("name"), node->Text());
    // The single tab is renamed to the chosen node.
    TC->setTabs({name.isEmpty() ? QString::fromUtf8(kOptLogAllNodes) : name});
    // The module filter is a digit prefix of the node's privilege code.
    bool ok = false;
    // The node id must be a positive whole number, or nothing loads.
    const qint64 code = TV->GetValue(node, QStringLiteral("id")).trimmed().toLongLong(&ok);
    if (!ok || code <= 0)
        return false;
    TResSql *res = session->qelResSql();
    const QString digits = QString::number(code);
    // A top-level node (pid "0") with code 12345678, for example, filters optcode3 = "123". A
    // lower node with the same code filters optcode = "123456".
    if (TV->GetValue(node, QStringLiteral("pid")).trimmed() == QLatin1String("0"))
        res->AddParam(QStringLiteral("optcode3"), digits.left(3), qelStrQuoted);
    else
        res->AddParam(QStringLiteral("optcode"), digits.left(6), qelStrQuoted);
    res->AddParam(QStringLiteral("opstime"), optLogTimeText(DateBegin), qelStrQuoted);
    res->AddParam(QStringLiteral("opetime"), optLogTimeText(DateEnd), qelStrQuoted);
    const QString text = bteSearch->text().trimmed();
    const QString param = SearchParamName(cbeType->QelValue());
    if (!text.isEmpty() && !param.isEmpty())
        res->AddParam(param, text, qelStrQuoted);
    res->AddParam(QStringLiteral("PageNumber"), QString::number(frSetPage1->PageNumber()),
                  qelStrQuoted);
    res->AddParam(QStringLiteral("PageSize"), QString::number(frSetPage1->PageSize()),
                  qelStrQuoted);
    // The same parameters produce two statements: isCount 0 for the current page's rows, then
    // isCount 1 for the total. All other filters are shared, including the conditions added by
    // SetCondition.
    res->AddParam(QStringLiteral("isCount"), QStringLiteral("0"), qelStrQuoted);
    SetCondition();
    res->AddParamSeq(m_ConditionSeq);
    const QString pageSql = res->getsql();
    res->AddParam(QStringLiteral("isCount"), QStringLiteral("1"), qelStrQuoted);
    const QString countSql = res->getsql();
    // If the page cannot be opened, the count query does not run and false is returned.
    if (pageSql.isEmpty() || !SG->OpenData(pageSql, true))
        return false;
    TDM *dm = GetDM();
    // A failed count leaves the previous total in status panel 3.
    if (dm && !countSql.isEmpty() && OpenSQL(countSql, dm->qry1)) {
        const int total = StrToIntDef(dm->getFieldByName(QStringLiteral("count")).trimmed(), 0);
        SB->setPanelText(3, frSetPage1->SetTotalRecord(total));
    }
    // Refreshes the status panel for the row the reloaded grid now has.
    SGClick();
    return true;
}

void TfmOptlogView::TVChange()
{
    TfTreeBase::TVChange();
    TTreeNode *node = TV->Selected();
    const QString name =
        node ? TV->GetValue(node, QStringLiteral("name"), node->Text()) : QString();
    gbDetial->setText(QStringLiteral("明细信息【") +
                      (name.isEmpty() ? QString::fromUtf8(kOptLogAllNodes) : name) +
                      QStringLiteral("】："));
    // With no node selected the caption falls back to "所有日志" and no query runs.
    if (node)
        bteSearchQelDelayChange();
}

void TfmOptlogView::SGClick()
{
    // The shown number is the grid row, which counts the fixed header rows. On a header row the
    // message is left empty.
    m_iRow = SG->Row();
    m_iCol = SG->Col();
    const QString message =
        m_iRow >= SG->FixedRows() ? SG->GetValue(QStringLiteral("message")) : QString();
    SB->setPanelText(1, QStringLiteral("第") + QString::number(m_iRow) +
                            QStringLiteral("行  日志：") + message);
}

void TfmOptlogView::datesChanged()
{
    // Only user edits of a visible window requery; changes made with m_datesBySystem raised are
    // ignored.
    if (!m_datesBySystem && isVisible())
        bteSearchQelDelayChange();
}

void TfmOptlogView::showEvent(QShowEvent *e)
{
    // This runs on the first application-triggered show while the tree is still empty. It runs
    // before the base showEvent.
    if (!e->spontaneous() && !TV->GetFirstNode()) {
        TkivTCPClient *client = optLogServerClient();
        act_ImportLog->setVisible(
            client && IsVersionAtLeast(client->FetchServVersion(), QStringLiteral("1.0.24.")));
        if (!act_ImportLog->isVisible())
            qel::master::HideToolBarWidget(ToolBar2, btnImport);
        // Today so far, as the preset list shows it.
        m_datesBySystem = true;
        DateBegin->setDateTime(Date());
        DateEnd->setDateTime(Now());
        m_datesBySystem = false;
    }
    TfTreeBase::showEvent(e);
}

bool TfmOptlogView::eventFilter(QObject *watched, QEvent *e)
{
    // F3 on the tree searches again and is consumed, so the base filter never sees it.
    if (watched == TV && e->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent *>(e)->key() == Qt::Key_F3) {
        SearchTVName(edtTVSearch->text());
        return true;
    }
    return TfTreeBase::eventFilter(watched, e);
}

bool TfmOptlogView::SearchTVName(const QString &text)
{
    // The search is case-sensitive and starts after the selected node. With no match the selection
    // stays where it is.
    TTreeNode *found = FindNodeAfterSelected(text, Qt::CaseSensitive);
    if (found)
        TV->setSelected(found);
    return found != nullptr;
}

void TfmOptlogView::act_RefreshLogExecute()
{
    if (!act_Refresh->isEnabled())
        return;
    // Selects the node at index 1 when there is one, then queries explicitly, so the list reloads
    // even if that node was already selected.
    if (TTreeNode *node = TV->Node(1))
        TV->setSelected(node);
    bteSearchQelDelayChange();
    SetControlFocus(bteSearch);
}

// The months are listed oldest first as yyyyMM. Tag 0, or any unknown tag, gives only this month
// and tag 1 only last month. Tag 2 goes back 2..0 for three months, and tag 3 goes back 5..0 for
// six.
QStringList TfmOptlogView::ImportMonths(int tag, const QDate &today)
{
    const QDate month(today.year(), today.month(), 1);
    int from = 0, to = 0; // months back from this one
    switch (tag) {
    case 1:
        from = to = 1;
        break;
    case 2:
        from = 2;
        break;
    case 3:
        from = 5;
        break;
    default:
        break;
    }
    QStringList months;
    for (int back = from; back >= to; --back)
        months << month.addMonths(-back).toString(QStringLiteral("yyyyMM"));
    return months;
}

bool TfmOptlogView::ImportLog(int tag)
{
    TkivTCPClient *client = optLogServerClient();
    // The import needs a higher server version than the one that shows the button, so a visible
    // button can still be refused here.
    if (!client || !IsVersionAtLeast(client->FetchServVersion(), QStringLiteral("1.0.25."))) {
        ShowHintMessage(QStringLiteral("服务器版本不支持日志导入功能：1.0.25以上版本"), false,
                        1500);
        return false;
    }
    // The server replaces the months' rows itself, in one transaction: a failed import
    // leaves them as they were.
    QString text = ImportMonths(tag, NowQ().date()).join(u'|');
    // Waits up to kImportWaitSeconds for the server's reply; success is only reported after that
    // reply.
    if (client->SendSyncString(mtImportBusinessLog, text, 0, kImportWaitSeconds)) {
        ShowHintMessage(QStringLiteral("日志已成功导入，可以查询了！"), false, 1500);
        return true;
    }
    ShowHintMessage(QStringLiteral("日志导入失败！"), false, 1500);
    return false;
}
