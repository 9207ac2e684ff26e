/*
 * Runs the order list of one order kind: drafts on tab 0 and audited or received orders on tab 1
 * in SG1, with the current order's lines in SG2. The constructor builds the toolbar, whose
 * privilege tags are offsets from the kind's list id, plus the date, department and search
 * filters. The first real show opens the dictionaries, binds the department lookups, sets m_shown
 * and loads the list. Every later filter or tab change reruns bteSearchQelChange, which fills SG1
 * from the list template and then refreshes SG2 through SG1Click. Add, modify and receive open
 * dialogs through openDialog. Delete and audit work on tab 0 only, run under an event lock in one
 * transaction that starts with the server guard, and reload afterwards.
 */
#include "modules/equipment/dev_order_view.h"

#include "modules/equipment/dev_order_dialog.h"
#include "modules/equipment/dev_order_parts.h"
#include "modules/equipment/dev_order_pickers.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QMenu>
#include <QShowEvent>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

using qel::guards::RowId;
using namespace qel::equipment;
using namespace qel::equipment::order_parts;
using qel::equipment::TOrderKindInfo;

// ---------------------------------------------------------------------------------------
// The order list

TfDevOrderView::TfDevOrderView(TOrderKind kind, QWidget *parent)
    : TQelForm(parent, OrderKind(kind).listID), m_info(OrderKind(kind))
{
    setObjectName(m_info.listName);
    setWindowTitle(m_info.listCaption);
    m_iPrivilegeID = int(m_info.listID);
    resize(1000, 640);
    QVBoxLayout *layout = nullptr;
    ToolBar1 = formFrame(this, layout);
    const qint64 id = m_info.listID;
    // Tags are offsets from the list id L: L+1 add, L+2 modify, L+3 delete, L+4 audit or receive,
    // L+6 export, L+7 for all three print actions, L+8 refresh and L+9 columns. The dialogs are
    // opened with the same L+1, L+2 and L+4.
    SetComponentTag(act_Add, id + 1);
    SetComponentTag(act_Modify, id + 2);
    SetComponentTag(act_Delete, id + 3);
    SetComponentTag(ac_Export, id + 6);
    for (QObject *p : {act_Print, act_PrintPreview, act_PrintDesign})
        SetComponentTag(p, id + 7);
    SetComponentTag(act_Refresh, id + 8);
    SetComponentTag(ac_ShowCol, id + 9);
    act_Add->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_N));
    act_Modify->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_E));
    act_Delete->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_D));
    act_Delete->setWrites(true);
    ac_ShowCol->setShortcut(QKeySequence(Qt::Key_F6));
    act_PrintPreview->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_R));
    ac_Reload->setShortcut(QKeySequence());
    ac_Verify->setShortcut(QKeySequence());
    btnAdd = toolButton(ToolBar1, "btnAdd", act_Add);
    // Repair has an empty modifyCode, so its list has no modify button, and act_ModifyExecute also
    // returns at once for it.
    if (!m_info.modifyCode.isEmpty())
        btnModify = toolButton(ToolBar1, "btnModify", act_Modify);
    btnDelete = toolButton(ToolBar1, "btnDelete", act_Delete);
    // Turnover and scrap audit. Repair gets a receive action in the same L+4 slot instead.
    // ac_Recieve stays unset for audit kinds, which TCChange and btnRecieveClick check before
    // using it.
    if (m_info.hasAudit) {
        SetComponentTag(ac_Verify, id + 4);
        ac_Verify->setText(QStringLiteral("审核"));
        ac_Verify->setWrites(true);
        btnVerify = toolButton(ToolBar1, "btnVerify", ac_Verify);
    } else {
        ac_Recieve = new TQelAction(QStringLiteral("ac_Recieve"), QStringLiteral("接收"),
                                    QKeySequence(), this);
        SetComponentTag(ac_Recieve, id + 4);
        btnRecieve = toolButton(ToolBar1, "btnRecieve", ac_Recieve);
        connect(ac_Recieve, &QAction::triggered, this, [this] { btnRecieveClick(); });
    }
    btnExport = toolButton(ToolBar1, "btnExport", ac_Export);
    btnPrint = toolButton(ToolBar1, "btnPrint", act_Print);
    auto *pmPrint = new QMenu(btnPrint);
    pmPrint->addAction(act_PrintDesign);
    pmPrint->addAction(act_PrintPreview);
    // A click on the button body prints; the arrow opens design and preview.
    btnPrint->setMenu(pmPrint);
    btnPrint->setPopupMode(QToolButton::MenuButtonPopup);
    btnRefresh = toolButton(ToolBar1, "btnRefresh", act_Refresh);
    btnShowCol = toolButton(ToolBar1, "btnShowCol", ac_ShowCol);
    toolButton(ToolBar1, "btnHelp", ac_help);
    btnClose = toolButton(ToolBar1, "btnClose", act_Close);

    auto *filters = new QWidget(this);
    filters->setObjectName(QStringLiteral("pnlFilter"));
    // Dates and search on the first line, the department filters on the second.
    auto *lines = new QVBoxLayout(filters);
    lines->setContentsMargins(4, 4, 4, 4);
    auto *row = new QHBoxLayout();
    auto *deptRow = new QHBoxLayout();
    lines->addLayout(row);
    lines->addLayout(deptRow);
    // Filters may change while the form is being built; the m_shown check keeps them from querying
    // before the first show.
    const auto dateChanged = [this] {
        if (m_shown)
            bteSearchQelChange();
    };
    DateBegin = dateFilter(filters, row, "DateBegin", QStringLiteral("开始"), dateChanged);
    DateEnd = dateFilter(filters, row, "DateEnd", QStringLiteral("结束"), dateChanged);
    // Each department filter reloads when a department is picked, and checks typed text against
    // the department names through filterNameChanged.
    const auto filter = [&](const char *name, const QString &caption, const QString &allText,
                            const QString &error) {
        TkivButtonedEdit *e = lookupEdit(filters, name, caption, 160);
        addToRow(deptRow, e, caption);
        e->OnQelSelected = [this](QObject *) {
            if (m_shown)
                bteSearchQelChange();
        };
        e->OnQelChange = [this, e, allText, error](QObject *) {
            filterNameChanged(e, allText, error);
        };
        return e;
    };
    // Scrap creates no department filter. bind and deptFilter skip an edit that is null.
    if (m_info.kind == TOrderKind::Turnover) {
        btnoutdept = filter("btnoutdept", QStringLiteral("调出部门："), QStringLiteral("全部部门"),
                            QStringLiteral("调出部门名称不存在，请重新选择"));
        btnindept = filter("btnindept", QStringLiteral("调入部门："), QStringLiteral("全部部门"),
                           QStringLiteral("调入部门名称不存在，请重新选择"));
    } else if (m_info.kind == TOrderKind::Repair) {
        btnrepairdept = filter("btnrepairdept", QStringLiteral("送修部门："),
                               QStringLiteral("全部科室"),
                               QStringLiteral("送修部门名称不存在，请重新选择"));
        btnbackdeptid = filter("btnbackdeptid", QStringLiteral("接收科室："),
                               QStringLiteral("全部科室"),
                               QStringLiteral("接收科室名称不存在，请重新选择"));
    }
    bteSearch = new TkivButtonedEdit(filters);
    bteSearch->setObjectName(QStringLiteral("bteSearch"));
    bteSearch->setQelLabelPosition(lpLeft);
    bteSearch->setQelCaption(QStringLiteral("检索："));
    bteSearch->setQelLabelVisible(true);
    // The search box neither opens nor searches on its own; its change callback reloads the list
    // once the form has been shown.
    bteSearch->QelAutoOpen = false;
    bteSearch->QelAutoSearch = false;
    bteSearch->setQelSearchWaitMs(0);
    bteSearch->setFixedWidth(180);
    bteSearch->Loaded();
    bteSearch->OnQelChange = [this](QObject *) {
        if (m_shown)
            bteSearchQelChange();
    };
    addToRow(row, bteSearch, QStringLiteral("检索："));
    row->addStretch(1);
    deptRow->addStretch(1);
    layout->addWidget(filters);

    TC = new TkivTabControl(this);
    TC->setObjectName(QStringLiteral("TC"));
    TC->setTabs(m_info.tabs);
    // Fixing the height to the strip shows only the tab headers; both grids sit below them for
    // every tab.
    TC->setFixedHeight(TC->StripHeight());
    layout->addWidget(TC);
    SG1 = orderGrid(this, "SG1", false);
    SG2 = orderGrid(this, "SG2", false);
    // Stretch 3 to 2 gives the orders grid three fifths of the spare height and the lines grid two
    // fifths.
    layout->addWidget(SG1, 3);
    layout->addWidget(SG2, 2);
    // Panel 1 shows the row and order number, panel 3 the shortcut hints and panel 4 the hints
    // from QelFormEx1.
    SB = statusBar(this, {50, 250, 120, 350, 800});
    layout->addWidget(SB);

    TC->OnChange = [this](QObject *) { TCChange(); };
    // SG1's viewport is filtered so that a double click can open the order for modification.
    SG1->viewport()->installEventFilter(this);
    SG1->OnQelClick = [this](QObject *) { SG1Click(); };
    act_Add->OnExecute = [this](QObject *) { act_AddExecute(); };
    act_Modify->OnExecute = [this](QObject *) { act_ModifyExecute(); };
    act_Delete->OnExecute = [this](QObject *) { act_DeleteExecute(); };
    ac_Verify->OnExecute = [this](QObject *) { ac_VerifyExecute(); };
    ac_Export->OnExecute = [this](QObject *) { ac_ExportExecute(); };
    act_PrintDesign->OnExecute = [this](QObject *) { PrintOrder(0); };
    act_PrintPreview->OnExecute = [this](QObject *) { PrintOrder(1); };
    act_Print->OnExecute = [this](QObject *) { PrintOrder(2); };
    act_Refresh->OnExecute = [this](QObject *) { bteSearchQelChange(); };
    ac_ShowCol->OnExecute = [this](QObject *) { ShowDictShowSet(SG1, m_info.ordersDict, this); };
    QelFormEx1->OnQelShowHint = [this](const QString &hint, const QString &) {
        SB->setPanelText(4, hint);
    };
    Loaded();
    // Sets the per-tab action states for tab 0. m_shown is still false here, so no query runs.
    TCChange();
}

void TfDevOrderView::showEvent(QShowEvent *e)
{
    TQelForm::showEvent(e);
    // Runs once, on the first show the application itself makes; spontaneous shows from the window
    // system are skipped.
    if (m_shown || e->spontaneous())
        return;
    SG1->OpenDict(GetDataDictSQL(m_info.ordersDict, true));
    SG2->OpenDict(GetDataDictSQL(m_info.linesDict, true));
    const auto bind = [this](TkivButtonedEdit *edit, const char *lookup, const QString &all) {
        if (!edit)
            return;
        InitCodeLookupEdit(edit, QString::fromLatin1(lookup), true);
        edit->InitValue(QString(), all);
    };
    bind(btnoutdept, "btnoutdept1", QStringLiteral("全部部门"));
    bind(btnindept, "btnindept1", QStringLiteral("全部部门"));
    bind(btnrepairdept, "btnrepairdept1", QStringLiteral("全部科室"));
    bind(btnbackdeptid, "btnbackdeptid", QStringLiteral("全部科室"));
    // Set only after the lookups are bound, so any change callback that InitValue may fire finds
    // m_shown false and does not query early.
    m_shown = true;
    bteSearchQelChange();
}

bool TfDevOrderView::eventFilter(QObject *watched, QEvent *e)
{
    // A double click opens modify only on the draft tab with an order selected. The event always
    // goes on to the base filter.
    if (SG1 && watched == SG1->viewport() && e->type() == QEvent::MouseButtonDblClick &&
        tab() == 0 && hasOrder())
        act_ModifyExecute();
    return TQelForm::eventFilter(watched, e);
}

int TfDevOrderView::tab() const
{
    // Any index other than 1, including none, counts as the draft tab.
    return TC->TabIndex() == 1 ? 1 : 0;
}

bool TfDevOrderView::hasOrder() const
{
    return !CurrentNumber().isEmpty();
}

QString TfDevOrderView::CurrentNumber() const
{
    // Fixed header rows and rows past the end give an empty number. For example, with one fixed
    // row, row 0 yields empty. The column comes from numberField, which is "acode" for scrap and
    // "code" for the other kinds.
    if (SG1->Row() < SG1->FixedRows() || SG1->Row() >= SG1->RowCount())
        return QString();
    return SG1->GetValue(m_info.numberField).trimmed();
}

bool TfDevOrderView::bteSearchQelChange()
{
    QList<QPair<QString, QString>> params{
        {QStringLiteral("state"), QString::number(tab())},
        {QStringLiteral("condition"), bteSearch->text().trimmed()}};
    params += dateRange(DateBegin, DateEnd);
    const auto deptFilter = [&](const char *name, TkivButtonedEdit *edit) {
        if (!edit)
            return;
        // A department filter is passed only when its value parses as an id. The "all" choice is
        // bound with an empty value, so it adds no parameter.
        if (const std::optional<qint64> d = RowId(edit->QelValue()))
            params.append({QString::fromLatin1(name), QString::number(*d)});
    };
    deptFilter("outdeptid", btnoutdept);
    deptFilter("indeptid", btnindept);
    deptFilter("repairdept", btnrepairdept);
    deptFilter("backdeptid", btnbackdeptid);
    const QString sql =
        qel::sql::TemplateSql(m_info.listCode, QStringLiteral("sg1"), params).value_or(QString());
    // If the template gives no SQL or SG1 fails to open, SG2 is left as it was.
    if (sql.isEmpty() || !SG1->OpenData(sql, true))
        return false;
    SG1Click();
    return true;
}

void TfDevOrderView::SG1Click()
{
    const QString number = CurrentNumber();
    const QString sql =
        qel::sql::TemplateSql(
            m_info.linesCode, QStringLiteral("sg2"),
            {{QStringLiteral("condition"), bteSearch->text().trimmed()},
             {QStringLiteral("code"), number.isEmpty() ? QStringLiteral("0") : number}})
            .value_or(QString());
    if (!sql.isEmpty())
        SG2->OpenData(sql, true);
    m_iRow = SG1->Row();
    m_iCol = SG1->Col();
    SB->setPanelText(1, QStringLiteral("第") + QString::number(SG1->Row()) +
                            QStringLiteral("行  单号：") + number);
    // Panel 3 is left alone while the search box has focus. The hint for tab 1 drops Ctrl+D
    // because delete is disabled there.
    if (!bteSearch->hasFocus())
        SB->setPanelText(3, tab() == 0 ? QStringLiteral("Ctrl+N 新增, Ctrl+E 修改, Ctrl+D 删除")
                                       : QStringLiteral("Ctrl+N 新增, Ctrl+E 修改"));
}

void TfDevOrderView::TCChange()
{
    const bool draft = tab() == 0;
    act_Modify->setEnabled(draft);
    act_Delete->setEnabled(draft);
    ac_Verify->setEnabled(draft && m_info.hasAudit);
    if (ac_Recieve)
        ac_Recieve->setEnabled(draft);
    // Privileges are applied after the per-tab enabling, so they have the last word on each
    // action.
    SetPrivilege();
    if (!m_shown)
        return;
    // Only repair has different lines dictionaries for its two tabs, so only repair reopens SG2's
    // dictionary when the tab changes.
    if (m_info.linesDict != m_info.linesDictDone)
        SG2->OpenDict(GetDataDictSQL(draft ? m_info.linesDict : m_info.linesDictDone, true));
    bteSearchQelChange();
}

bool TfDevOrderView::openDialog(TQelForm *dialog, int iOpt, const QString &value, qint64 tag)
{
    // The dialog is deleted when its initFm fails, and also when the tab host returns anything
    // other than -1. On -1 the host keeps the dialog and LastDialog points to it.
    if (!dialog->initFm(iOpt, value, int(tag))) {
        delete dialog;
        return false;
    }
    const int taken = OnAddFormTab ? OnAddFormTab(dialog, tag)
                                   : GetQelParam()->AddFormTab(dialog, tag);
    if (taken != -1) {
        delete dialog;
        return false;
    }
    LastDialog = dialog;
    return true;
}

void TfDevOrderView::act_AddExecute()
{
    if (!act_Add->isEnabled())
        return;
    // Option 1 opens an empty new order; modify uses option 2 with the current number.
    openDialog(new TfDevOrder(m_info.kind), 1, QString(), m_info.listID + 1);
}

void TfDevOrderView::act_ModifyExecute()
{
    if (m_info.modifyCode.isEmpty() || !act_Modify->isEnabled() || tab() != 0)
        return;
    if (!hasOrder()) {
        ShowHintMessage(m_info.chooseText, true);
        return;
    }
    openDialog(new TfDevOrder(m_info.kind), 2, CurrentNumber(), m_info.listID + 2);
}

bool TfDevOrderView::act_DeleteExecute()
{
    if (!act_Delete->isEnabled() || tab() != 0)
        return false;
    // While the lock reports Skipped the call returns, so a repeated trigger does not run a second
    // delete.
    TQelFormEx::TEventLock lock(QelFormEx1, act_Delete);
    if (lock.Skipped())
        return false;
    const QString number = CurrentNumber();
    if (number.isEmpty()) {
        ShowHintMessage(QStringLiteral("请选择要删除的数据"), true);
        return false;
    }
    if (!askYes(m_info.deleteQuestion + number + QStringLiteral("】 的数据")))
        return false;
    const QString opter = opterText();
    // Only draft rows (state 0) are marked deleted, so an order audited meanwhile is left
    // untouched.
    const QString update = QStringLiteral("update ") + m_info.table +
                           QStringLiteral(" set state = 2, delid = ") + SqlQuoted(opter) +
                           QStringLiteral(", deltime = getdate() where state = 0 and code = ") +
                           SqlQuoted(number);
    bool ok = false;
    if (m_info.kind == TOrderKind::Scrap) {
        // Sent alone: the lines shown are the rows it must change.
        qint64 lines = 0;
        // Counts from row 1, past the header row, only lines that carry an asset id. For example,
        // three such lines mean the update is expected to change 3 rows.
        for (int r = 1; r < SG2->RowCount(); ++r)
            if (!SG2->GetValue(QStringLiteral("assetid"), QString(), r).trimmed().isEmpty())
                ++lines;
        ok = qel::guards::ExecGuarded(this, update, lines, kChanged);
    } else {
        // The guard, the release of repair assets and the state update run as one transaction, so
        // a refused guard leaves everything unchanged.
        m_sqlList->Clear();
        m_sqlList->Add(OrderGuardStatement(m_info, number, "delete"));
        // The order's own rows say which assets go back, before they leave the drafts.
        if (m_info.kind == TOrderKind::Repair)
            m_sqlList->Add(ReleaseRepairAssets(number));
        m_sqlList->Add(update);
        ok = TransSQL(*m_sqlList);
    }
    if (!ok)
        return false;
    SetLogByDB(QStringLiteral("删除") + number, QStringLiteral("0"));
    ShowHintMessage(QStringLiteral("删除成功"), true);
    bteSearchQelChange();
    return true;
}

bool TfDevOrderView::linesCheck()
{
    const bool turnover = m_info.kind == TOrderKind::Turnover;
    const QString number = CurrentNumber();
    // For a turnover, the out department is read from the first row returned for the order number;
    // the other kinds leave it empty and skip the department check.
    const QString out =
        turnover ? firstValue(this,
                              QStringLiteral("select outdeptid, assetid from T_Dev_Turnover where "
                                             "code = ") +
                                  SqlQuoted(number),
                              QStringLiteral("outdeptid"))
                 : QString();
    QString refusal;
    // Each line with a parsed asset id and a non-empty bcode gets its own query for the asset's
    // current state and department. A failed query ends the check at once with false and no hint.
    for (int r = 1; r < SG2->RowCount(); ++r) {
        const std::optional<qint64> id = RowId(SG2->GetValue(QStringLiteral("assetid"), QString(), r));
        if (!id || SG2->GetValue(QStringLiteral("bcode"), QString(), r).trimmed().isEmpty())
            continue;
        TDM *dm = GetDM();
        if (!OpenSQL(QStringLiteral("select state, deptid from T_Dev_Detail where id = ") +
                         QString::number(*id),
                     dm->qry1))
            return false;
        const QString state = dm->getFieldByName(QStringLiteral("state")).trimmed();
        const QString dept = dm->getFieldByName(QStringLiteral("deptid")).trimmed();
        if (turnover) {
            // The dialog's state check, which the list lacked.
            const QString text = AssetStateText(state);
            // For a turnover only the first refusal is kept. An asset's state text comes before
            // its department, and an empty department is never refused.
            if (!text.isEmpty() && refusal.isEmpty())
                refusal = text;
            else if (!dept.isEmpty() && dept != out && refusal.isEmpty())
                refusal = QStringLiteral("设备已不在调出科室");
        } else if (state == u"4") {
            refusal = QStringLiteral("设备已报废");
        }
    }
    if (!refusal.isEmpty())
        ShowHintMessage(refusal, false);
    return refusal.isEmpty();
}

bool TfDevOrderView::ac_VerifyExecute()
{
    if (!m_info.hasAudit || !ac_Verify->isEnabled() || tab() != 0)
        return false;
    TQelFormEx::TEventLock lock(QelFormEx1, ac_Verify);
    if (lock.Skipped())
        return false;
    // The lines are checked against the database before the number and the question, so a refused
    // asset stops the audit before anything is asked.
    if (!linesCheck())
        return false;
    const QString number = CurrentNumber();
    if (number.isEmpty()) {
        ShowHintMessage(QStringLiteral("请选择要审核的数据"), true);
        return false;
    }
    const bool turnover = m_info.kind == TOrderKind::Turnover;
    const QString question =
        turnover ? QStringLiteral("是否审核调配单号为【") + number + QStringLiteral("】的数据")
                 : QStringLiteral("是否审核报废单号为：【") + number + QStringLiteral("】的数据");
    if (!askYes(question))
        return false;
    m_sqlList->Clear();
    // fromDialog is false here, so a scrap audit from the list sets the asset state alone and
    // leaves empty keepers as they are.
    for (const QString &sql : AuditStatements(m_info, number, opterText(), false))
        m_sqlList->Add(sql);
    if (!TransSQL(*m_sqlList))
        return false;
    SetLogByDB(QStringLiteral("审核") + number, QStringLiteral("0"));
    ShowHintMessage(QStringLiteral("审核成功"), true);
    bteSearchQelChange();
    return true;
}

void TfDevOrderView::btnRecieveClick()
{
    if (!ac_Recieve || !ac_Recieve->isEnabled())
        return;
    // The dialog is created before the order check and deleted when no order is selected.
    // Otherwise it opens with option 3, the current number and tag L+4.
    auto *dialog = new TfDevRecieve();
    if (!hasOrder()) {
        ShowHintMessage(QStringLiteral("请选择维修单"), true);
        delete dialog;
        return;
    }
    openDialog(dialog, 3, CurrentNumber(), m_info.listID + 4);
}

void TfDevOrderView::ac_ExportExecute()
{
    TQelFormEx::TEventLock lock(QelFormEx1, ac_Export);
    if (lock.Skipped())
        return;
    // The grid with the focus decides what is exported. A non-empty result from SaveToExcellSheet
    // shows the success hint; the lines export also names the order number.
    if (gridFocused(SG1)) {
        if (!SG1->SaveToExcellSheet(QString(), m_info.sheet, true).isEmpty())
            ShowHintMessage(m_info.sheetHint, false);
    } else if (gridFocused(SG2)) {
        if (!SG2->SaveToExcellSheet(QString(), m_info.linesSheet, true).isEmpty())
            ShowHintMessage(m_info.linesHint + CurrentNumber() + QStringLiteral("】成功"), false);
    } else {
        ShowHintMessage(QStringLiteral("请选择需要导出的内容(单击需要导出行)"), false);
    }
}

// iType 0 opens the designer, 1 the preview and 2 prints, as wired in the constructor. Nothing
// happens without a current order or when the print form does not accept the print code.
void TfDevOrderView::PrintOrder(int iType)
{
    const QString number = CurrentNumber();
    if (number.isEmpty())
        return;
    TfQelPrint *print = GetPrintStyleForm();
    if (!print || !print->setAPPCode(m_info.printCode))
        return;
    print->AddParam(QStringLiteral("state"), QString::number(tab()), true);
    print->AddParam(QStringLiteral("condition"), bteSearch->text().trimmed(), false);
    print->AddParam(QStringLiteral("code"), number, false);
    print->report(iType, QString(), true);
}

void TfDevOrderView::filterNameChanged(TkivButtonedEdit *edit, const QString &allText,
                                       const QString &error)
{
    const QString text = edit->text().trimmed();
    // Typing is checked only after the first show, and never for empty text or the "all" caption.
    if (!m_shown || text.isEmpty() || text == allText)
        return;
    const QString count = firstValue(
        this,
        QStringLiteral("select count(code) icount from t_bas_dept where name = ") + SqlQuoted(text),
        QStringLiteral("icount"));
    // The count comes back as text; "0" means no department has exactly this name, and the edit
    // shows the error.
    if (count == u"0")
        edit->SetError(true, error);
}
