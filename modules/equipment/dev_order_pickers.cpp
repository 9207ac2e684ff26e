/*
 * Builds three modal windows for equipment orders: an asset picker listing the assets of a keeping
 * department, a recall picker listing earlier turnover orders with their asset lines, and a
 * receive dialog that records repaired assets coming back. Each constructor lays out a tool bar, a
 * filter or header row, grids and a status bar with the order_parts helpers and wires the events,
 * and initFm then opens the grid dictionaries and runs the first query. The pickers keep checked
 * and unchecked ids in comma-separated lists that outlive each requery. markChecked updates those
 * lists on every check-box change, and checkListed re-applies them after a reload while m_listing
 * mutes the check event. Confirming rebuilds the checked list from the grid and ends the modal run
 * with result 1. The receive dialog queues an order guard, line updates and asset updates in
 * m_sqlList and runs them in one transaction.
 */
#include "modules/equipment/dev_order_pickers.h"

#include "modules/equipment/dev_order_parts.h"
#include "modules/equipment/privilege_ids.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QMenu>
#include <QShowEvent>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace ids = qel::equipment::ids;

using qel::guards::RowId;
using namespace qel::equipment;
using namespace qel::equipment::order_parts;
using qel::equipment::TOrderKindInfo;

// ---------------------------------------------------------------------------------------
// The asset picker

TfDevUseall::TfDevUseall(QWidget *parent) : TQelForm(parent, ids::kTurnoverPickAssets)
{
    setObjectName(QStringLiteral("fDevUseall"));
    setWindowTitle(QStringLiteral("设备信息"));
    resize(900, 560);
    QVBoxLayout *layout = nullptr;
    QToolBar *bar = formFrame(this, layout);
    // The confirm action exists only here; its trigger is connected below to btnconfirmClick.
    auto *confirm = new TQelAction(QStringLiteral("ac_Confirm"), QStringLiteral("确认"),
                                   QKeySequence(), this);
    btnconfirm = toolButton(bar, "btnconfirm", confirm);
    toolButton(bar, "btnShowCol", ac_ShowCol);
    act_Close->setText(QStringLiteral("退出  "));
    btnClose = toolButton(bar, "btnClose", act_Close);
    auto *filters = new QWidget(this);
    auto *row = new QHBoxLayout(filters);
    row->setContentsMargins(4, 4, 4, 4);
    btnkeepdept = lookupEdit(filters, "btnkeepdept", QStringLiteral("保管科室："), 150);
    addToRow(row, btnkeepdept, QStringLiteral("保管科室："));
    bteSearch = lookupEdit(filters, "bteSearch", QStringLiteral("检索："), 180);
    // The edit's own lookup opening and searching are switched off; its change event requeries the
    // grid through bteSearchQelChange instead.
    bteSearch->QelAutoOpen = false;
    bteSearch->QelAutoSearch = false;
    bteSearch->setQelSearchWaitMs(0);
    addToRow(row, bteSearch, QStringLiteral("检索："));
    row->addStretch(1);
    layout->addWidget(filters);
    SG = orderGrid(this, "SG", false);
    // Check boxes are what checkedIds and markChecked read; the list holds asset ids in kAsset.
    SG->setQelCheckBoxed(true);
    layout->addWidget(SG, 1);
    SB = statusBar(this, {50, 250, 120, 350, 200});
    layout->addWidget(SB);
    connect(confirm, &QAction::triggered, this, [this] { btnconfirmClick(); });
    // Choosing a keeping department reruns the same query as the search text, so both filters
    // always apply together.
    btnkeepdept->OnQelSelected = [this](QObject *) { bteSearchQelChange(); };
    bteSearch->OnQelChange = [this](QObject *) { bteSearchQelChange(); };
    // Changes made by recheck reach checkChanged too, which ignores them while m_listing is set.
    SG->OnQelCheckBox = [this](QObject *, int r, bool checked) { checkChanged(r, checked); };
    SG->OnQelClick = [this](QObject *) {
        // Panel 1 shows the clicked row and its asset code, e.g. row 3 gives "第3行  设备编号：" followed
        // by the code.
        SB->setPanelText(1, QStringLiteral("第") + QString::number(SG->Row()) +
                                QStringLiteral("行  设备编号：") + SG->GetValue(kCode));
    };
    ac_ShowCol->OnExecute = [this](QObject *) {
        ShowDictShowSet(SG, QStringLiteral("T_Dev_Turnover_Use"), this);
    };
    Loaded();
}

bool TfDevUseall::initFm(int iOpt, const QString &sValue, int iPrivilegeID)
{
    TQelForm::initFm(iOpt, sValue, iPrivilegeID);
    // The department is set from sValue, and the first list is then loaded by an explicit call
    // rather than by a selection event.
    InitCodeLookupEdit(btnkeepdept, QStringLiteral("keepdeptid"), true);
    SG->OpenDict(GetDataDictSQL(QStringLiteral("T_Dev_Turnover_Use"), true));
    btnkeepdept->SetValue(sValue, false);
    bteSearchQelChange();
    return true;
}

bool TfDevUseall::bteSearchQelChange()
{
    // The condition is always sent, even when empty. deptid is added only when the department
    // value parses as a row id, so an empty department leaves the parameter out.
    QList<QPair<QString, QString>> params{{QStringLiteral("condition"), bteSearch->text().trimmed()}};
    if (const std::optional<qint64> dept = RowId(btnkeepdept->QelValue()))
        params.append({QStringLiteral("deptid"), QString::number(*dept)});
    const QString sql = qel::sql::TemplateSql(QStringLiteral("TfDevTurnoverUseViewsg"),
                                              QStringLiteral("sg"), params)
                            .value_or(QString());
    // A missing template or a failed open answers false, and the remembered checks stay as they
    // were.
    if (sql.isEmpty() || !SG->OpenData(sql, true))
        return false;
    // The new rows get the checks remembered from earlier lists.
    recheck();
    return true;
}

void TfDevUseall::recheck()
{
    m_listing = true;
    checkListed(SG, kAsset, m_sDevIdist);
    m_listing = false;
}

void TfDevUseall::checkChanged(int row, bool checked)
{
    if (m_listing)
        return;
    // Example: lists "5,7" and "" with id 7 unchecked become "5" and "7"; checking 7 again moves
    // it back to the end of the checked list.
    markChecked(SG, kAsset, row, checked, m_sDevIdist, m_DeleDevIdList);
}

void TfDevUseall::btnconfirmClick()
{
    // The list is rebuilt only from rows shown now, so ids checked under an earlier search that
    // are no longer listed drop out of it.
    m_sDevIdist = checkedIds(SG, kAsset);
    // m_actselect tells a confirmation apart from closing the window.
    m_actselect = true;
    setModalResult(1);
}

// ---------------------------------------------------------------------------------------
// The recall picker

TfDevTurnovercall::TfDevTurnovercall(QWidget *parent) : TQelForm(parent, ids::kTurnoverCall)
{
    setObjectName(QStringLiteral("fDevTurnovercall"));
    setWindowTitle(QStringLiteral("调用信息"));
    resize(1000, 600);
    QVBoxLayout *layout = nullptr;
    QToolBar *bar = formFrame(this, layout);
    ac_Call->setText(QStringLiteral("调用"));
    btnCall = toolButton(bar, "btnCall", ac_Call);
    act_Close->setText(QStringLiteral("退出  "));
    btnClose = toolButton(bar, "btnClose", act_Close);
    auto *filters = new QWidget(this);
    auto *lines = new QVBoxLayout(filters);
    lines->setContentsMargins(4, 4, 4, 4);
    auto *row = new QHBoxLayout();
    auto *deptRow = new QHBoxLayout();
    lines->addLayout(row);
    lines->addLayout(deptRow);
    // Date changes run no query until initFm has opened the dictionaries and department lookups
    // and set m_ready.
    const auto dateChanged = [this] {
        if (m_ready)
            bteSearchQelChange();
    };
    DateBegin = dateFilter(filters, row, "DateBegin", QStringLiteral("开始"), dateChanged);
    DateEnd = dateFilter(filters, row, "DateEnd", QStringLiteral("结束"), dateChanged);
    bteSearch = lookupEdit(filters, "bteSearch", QStringLiteral("检索："), 180);
    bteSearch->QelAutoOpen = false;
    bteSearch->QelAutoSearch = false;
    bteSearch->setQelSearchWaitMs(0);
    addToRow(row, bteSearch, QStringLiteral("检索："));
    btnoutdept = lookupEdit(filters, "btnoutdept", QStringLiteral("调出部门："), 160);
    // The out department is fixed from sValue in initFm; the user cannot change it.
    btnoutdept->setEnabled(false);
    btnindept = lookupEdit(filters, "btnindept", QStringLiteral("调入部门："), 160);
    addToRow(deptRow, btnoutdept, QStringLiteral("调出部门："));
    addToRow(deptRow, btnindept, QStringLiteral("调入部门："));
    row->addStretch(1);
    deptRow->addStretch(1);
    layout->addWidget(filters);
    // Tab 0 lists drafts and tab 1 audited orders; bteSearchQelChange turns the tab index into the
    // state parameter.
    TC = new TkivTabControl(this);
    TC->setTabs({QStringLiteral("草稿"), QStringLiteral("已审核")});
    TC->setFixedHeight(TC->StripHeight());
    layout->addWidget(TC);
    SG1 = orderGrid(this, "SG1", false);
    SG2 = orderGrid(this, "SG2", false);
    // SG1 lists orders and is not checkable; SG2 lists the asset lines of the order selected in
    // SG1 and carries the checks.
    SG2->setQelCheckBoxed(true);
    layout->addWidget(SG1, 1);
    layout->addWidget(SG2, 1);
    SB = statusBar(this, {50, 250, 120, 350, 200});
    layout->addWidget(SB);
    const auto requery = [this](QObject *) {
        if (m_ready)
            bteSearchQelChange();
    };
    TC->OnChange = requery;
    btnindept->OnQelSelected = requery;
    bteSearch->OnQelChange = requery;
    SG1->OnQelClick = [this](QObject *) { SG1Click(); };
    // Checks are tracked by assetid, so a check made under one order is kept when another order is
    // shown.
    SG2->OnQelCheckBox = [this](QObject *, int r, bool on) {
        if (!m_listing)
            markChecked(SG2, QStringLiteral("assetid"), r, on, m_sDevcallIdist,
                        m_DeleDevcallIdList);
    };
    ac_Call->OnExecute = [this](QObject *) { ac_CallExecute(); };
    Loaded();
}

bool TfDevTurnovercall::initFm(int iOpt, const QString &sValue, int iPrivilegeID)
{
    TQelForm::initFm(iOpt, sValue, iPrivilegeID);
    SG1->OpenDict(GetDataDictSQL(QStringLiteral("T_Dev_Turnover_callsg1"), true));
    SG2->OpenDict(GetDataDictSQL(QStringLiteral("T_Dev_Turnover2_callsg2"), true));
    InitCodeLookupEdit(btnoutdept, QStringLiteral("btnoutdept"), false);
    InitCodeLookupEdit(btnindept, QStringLiteral("btnindept1"), true);
    // The in-department starts empty with the caption "全部部门", so RowId gives no id and indeptid is
    // left out of the query.
    btnindept->InitValue(QString(), QStringLiteral("全部部门"));
    btnoutdept->SetValue(sValue, false);
    // m_ready must be set before the first query, or the requery lambdas would do nothing
    // afterwards.
    m_ready = true;
    return bteSearchQelChange();
}

bool TfDevTurnovercall::bteSearchQelChange()
{
    QList<QPair<QString, QString>> params{
        {QStringLiteral("state"), QString::number(TC->TabIndex() == 1 ? 1 : 0)},
        {QStringLiteral("condition"), bteSearch->text().trimmed()}};
    // The begin date is taken from 00:00:00 and the end date up to 23:59:59, so both end days
    // count in full.
    params += dateRange(DateBegin, DateEnd);
    if (const std::optional<qint64> d = RowId(btnindept->QelValue()))
        params.append({QStringLiteral("indeptid"), QString::number(*d)});
    if (const std::optional<qint64> d = RowId(btnoutdept->QelValue()))
        params.append({QStringLiteral("outdeptid"), QString::number(*d)});
    const QString sql =
        qel::sql::TemplateSql(QStringLiteral("TfDevTurnoverView"), QStringLiteral("sg1"), params)
            .value_or(QString());
    if (sql.isEmpty() || !SG1->OpenData(sql, true))
        return false;
    // SG2 has to follow SG1's current row after each reload.
    SG1Click();
    return true;
}

void TfDevTurnovercall::SG1Click()
{
    // Row 0 is the title row. With no data row the number is empty, and "0" is sent as the code
    // instead.
    const bool hasRow = SG1->Row() >= 1 && SG1->Row() < SG1->RowCount();
    const QString number = hasRow ? SG1->GetValue(QStringLiteral("code")).trimmed() : QString();
    const QString sql =
        qel::sql::TemplateSql(
            QStringLiteral("TfDevTurnoverView2"), QStringLiteral("sg2"),
            {{QStringLiteral("condition"), bteSearch->text().trimmed()},
             {QStringLiteral("code"), number.isEmpty() ? QStringLiteral("0") : number}})
            .value_or(QString());
    // If the template is missing, SG2 keeps its old rows, but the checks are still re-applied.
    if (!sql.isEmpty())
        SG2->OpenData(sql, true);
    m_listing = true;
    checkListed(SG2, QStringLiteral("assetid"), m_sDevcallIdist);
    m_listing = false;
    SB->setPanelText(1, QStringLiteral("第") + QString::number(SG1->Row()) +
                            QStringLiteral("行  单号：") + number);
}

void TfDevTurnovercall::ac_CallExecute()
{
    m_sDevcallIdist = checkedIds(SG2, QStringLiteral("assetid"));
    m_confir = true;
    setModalResult(1);
}

// ---------------------------------------------------------------------------------------
// The receive dialog

TfDevRecieve::TfDevRecieve(QWidget *parent) : TQelForm(parent, ids::kRepairReceive)
{
    setObjectName(QStringLiteral("fDevRecieve"));
    setWindowTitle(QStringLiteral("接收信息"));
    resize(900, 500);
    QVBoxLayout *layout = nullptr;
    ToolBar1 = formFrame(this, layout);
    act_Save->setWrites(true);
    btnSave = toolButton(ToolBar1, "btnSave", act_Save);
    toolButton(ToolBar1, "btnHelp", ac_help);
    btnClose = toolButton(ToolBar1, "btnClose", act_Close);
    auto *header = new QWidget(this);
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(4, 6, 4, 6);
    edtnumber = labeledEdit(header, "edtnumber", QStringLiteral("维修单号："), 30, 150);
    Mreceivenotes = labeledEdit(header, "Mreceivenotes", QStringLiteral("接收摘要："), 2000, 400);
    addToRow(row, edtnumber, QStringLiteral("维修单号："));
    addToRow(row, Mreceivenotes, QStringLiteral("接收摘要："));
    row->addStretch(1);
    layout->addWidget(header);
    SG = orderGrid(this, "SG", true);
    SG->setContextMenuPolicy(Qt::ActionsContextMenu);
    auto *delRow = new QAction(QStringLiteral("删除一行"), SG);
    auto *addRow = new QAction(QStringLiteral("增加一行"), SG);
    SG->addAction(delRow);
    SG->addAction(addRow);
    // At least one data line remains: with the title row plus one line (RowCount 2), that line's
    // cells are cleared rather than deleted.
    connect(delRow, &QAction::triggered, this, [this] {
        if (SG->RowCount() > 2)
            SG->DeleteRow(SG->Row());
        else
            SG->ClearRowCells(SG->Row());
    });
    connect(addRow, &QAction::triggered, this, [this] { SG->setRowCount(SG->RowCount() + 1); });
    layout->addWidget(SG, 1);
    SB = statusBar(this, {50, 250, 120, 350, 200});
    layout->addWidget(SB);
    // Only an editor in the "type" column, matched case-insensitively, gets the device type list,
    // with its title and first column hidden.
    SG->OnQelDropDownOpenData = [this](QObject *, QWidget *editor, int col, int) {
        auto *lookup = qobject_cast<TkivButtonedEdit *>(editor);
        if (!lookup || SG->GetFieldName(col).compare(u"type", Qt::CaseInsensitive) != 0)
            return;
        lookup->QelShowTitle = false;
        lookup->QelHideColCount = 1;
        lookup->DataSet()->setSQL(
            qel::sql::TemplateSql(QStringLiteral("TfDevtype"), QStringLiteral("sgsearch"), {})
                .value_or(QString()));
    };
    act_Save->OnExecute = [this](QObject *) { act_SaveExecute(); };
    ac_ShowCol->OnExecute = [this](QObject *) {
        ShowDictShowSet(SG, QStringLiteral("T_Dev_Recieve"), this);
    };
    Loaded();
}

bool TfDevRecieve::initFm(int iOpt, const QString &sValue, int iPrivilegeID)
{
    TQelForm::initFm(iOpt, sValue, iPrivilegeID);
    // Save is enabled again on each initFm; a successful save disables it, so one run saves once.
    act_Save->setEnabled(true);
    m_sInitValues = sValue;
    edtnumber->setEnabled(false);
    SG->OpenDict(GetDataDictSQL(QStringLiteral("T_Dev_Recieve"), true));
    // Only iOpt 3 loads the lines of the repair order named by sValue; other values leave the grid
    // empty.
    if (iOpt == 3)
        return initRecieve(sValue);
    return true;
}

bool TfDevRecieve::initRecieve(const QString &sNumber)
{
    edtnumber->setText(sNumber);
    const QString sql =
        qel::sql::TemplateSql(QStringLiteral("fDevRepairRecieve"), QStringLiteral("fm"),
                              {{QStringLiteral("code"), sNumber}})
            .value_or(QString());
    return !sql.isEmpty() && SG->OpenData(sql, true);
}

bool TfDevRecieve::act_SaveExecute()
{
    // Once the save has succeeded and Save is disabled, a call does nothing.
    if (!act_Save->isEnabled())
        return false;
    // When the lock reports Skipped, nothing is queued and the call answers false.
    TQelFormEx::TEventLock lock(QelFormEx1, act_Save);
    if (lock.Skipped())
        return false;
    const QString number = edtnumber->text().trimmed();
    const QString opter = opterText();
    const TOrderKindInfo &repair = OrderKind(TOrderKind::Repair);
    m_sqlList->Clear();
    // The order guard for the repair kind goes first, so every later statement runs behind it.
    m_sqlList->Add(OrderGuardStatement(repair, number, "receive"));
    QStringList assets;
    for (int r = 1; r < SG->RowCount(); ++r) {
        const auto line = [&](const char *f) {
            return SG->GetValue(QString::fromLatin1(f), QString(), r).trimmed();
        };
        const std::optional<qint64> id = RowId(line("id"));
        // Lines without a device name or a numeric id are skipped and write nothing.
        if (line("devname").isEmpty() || !id)
            continue;
        TResSql *res = GetQelParam()->qelResSql();
        // The update touches only this asset's still-open line (state 0) of this order and marks
        // it received (state 1).
        res->setTable(QStringLiteral("T_Dev_Repair"),
                      QStringLiteral(" code = ") + SqlQuoted(number) +
                          QStringLiteral(" and state = 0 and assetid = ") + QString::number(*id),
                      true);
        res->AddParam(QStringLiteral("type"), line("typecode"), qelStrQuoted);
        res->AddParam(QStringLiteral("backdeptid"), line("repairdept"), qelStrQuoted);
        res->AddParam(QStringLiteral("backerid"), line("akeeperrid"), qelStrQuoted);
        res->AddParam(QStringLiteral("receivenotes"), Mreceivenotes->text().trimmed(), qelStrQuoted);
        res->AddParam(QStringLiteral("realamt"), line("realamt"), qelStrQuoted);
        res->AddParam(QStringLiteral("state"), QStringLiteral("1"), qelStrQuoted);
        const QString update = res->getUpdate(false);
        // An empty update ends the save before anything has run, because the statements only
        // execute in TransSQL.
        if (update.isEmpty())
            return false;
        m_sqlList->Add(update);
        // A line another client took off the order since this window read it.
        m_sqlList->Add(qel::guards::RowsGuardStatement(1, kChanged));
        const QString type = line("typecode");
        // typecode "0" returns the asset to state 0 and "1" sets state 2; any other value changes
        // only the operator and time.
        const QString state = type == u"0" ? QStringLiteral("state = 0, ")
                              : type == u"1" ? QStringLiteral("state = 2, ")
                                             : QString();
        // Only an asset still in repair comes back; one scrapped meanwhile stays scrapped.
        assets << QStringLiteral("update T_Dev_Detail set ") + state + QStringLiteral("opter = ") +
                      SqlQuoted(opter) + QStringLiteral(", opttime = getdate() where id = ") +
                      QString::number(*id) + QStringLiteral(" and state = 3");
    }
    // Order lines first, then the assets, in one transaction.
    for (const QString &a : assets)
        m_sqlList->Add(a);
    // If the transaction fails, Save stays enabled so the user can try again.
    if (!TransSQL(*m_sqlList))
        return false;
    act_Save->setEnabled(false);
    // m_isOK records that the receipt was written.
    m_isOK = true;
    ShowHintMessage(QStringLiteral("保存成功"), true);
    return true;
}
