/*
 * Builds and runs the order dialog for turnover, repair and scrap orders: the constructor lays out
 * a toolbar, a header that differs by kind and a line grid, and wires their events to the methods
 * below, while TOrderKindInfo supplies each kind's table, templates and texts. initFm loads a new
 * number or a saved order; grid edits keep a trailing blank line and re-mark duplicate asset
 * codes; changing a header department clears the grid cells that depend on it. Saving rewrites
 * every row of the order number in one guarded transaction. Auditing is allowed only when nothing
 * is unsaved; it runs its own checks and transaction and then leaves the dialog read-only, and for
 * turnover two pickers merge the assets the user checked into the grid.
 */
#include "modules/equipment/dev_order_dialog.h"

#include "modules/equipment/dev_order_parts.h"
#include "modules/equipment/dev_order_pickers.h"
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

TfDevOrder::TfDevOrder(TOrderKind kind, QWidget *parent)
    : TQelForm(parent, OrderKind(kind).listID), m_info(OrderKind(kind))
{
    setObjectName(m_info.dialogName);
    setWindowTitle(m_info.dialogCaption);
    resize(1000, 600);
    QVBoxLayout *layout = nullptr;
    ToolBar1 = formFrame(this, layout);
    // Add and audit carry component tags taken from the list's privilege id, one and four above
    // it.
    SetComponentTag(act_Add, m_info.listID + 1);
    act_Add->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_N));
    act_Save->setWrites(true);
    btnAdd = toolButton(ToolBar1, "btnAdd", act_Add);
    btnSave = toolButton(ToolBar1, "btnSave", act_Save);
    if (m_info.hasAudit) {
        SetComponentTag(ac_Verify, m_info.listID + 4);
        ac_Verify->setText(QStringLiteral("审核"));
        btnac_Verify = toolButton(ToolBar1, "btnac_Verify", ac_Verify);
    }
    // Only turnover gets the two pickers; ac_DevUse is created here, while ac_Call already exists
    // on the form and only gets its text, tag and handler.
    if (m_info.kind == TOrderKind::Turnover) {
        ac_DevUse = new TQelAction(QStringLiteral("ac_DevUse"), QStringLiteral("设备"),
                                   QKeySequence(), this);
        SetComponentTag(ac_DevUse, ids::kTurnoverPickAssets);
        DevUse = toolButton(ToolBar1, "DevUse", ac_DevUse);
        connect(ac_DevUse, &QAction::triggered, this, [this] { DevUseClick(); });
        SetComponentTag(ac_Call, ids::kTurnoverCall);
        ac_Call->setText(QStringLiteral("调用"));
        Toolcall = toolButton(ToolBar1, "Toolcall", ac_Call);
        ac_Call->OnExecute = [this](QObject *) { ac_CallExecute(); };
    }
    btnHelp = toolButton(ToolBar1, "btnHelp", ac_help);
    btnClose = toolButton(ToolBar1, "btnClose", act_Close);

    auto *header = new QWidget(this);
    header->setObjectName(QStringLiteral("pnlHeader"));
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(4, 6, 4, 6);
    const QString numberCaption = m_info.kind == TOrderKind::Turnover ? QStringLiteral("调配单号：")
                                  : m_info.kind == TOrderKind::Repair ? QStringLiteral("维修单号：")
                                                                       : QStringLiteral("报废单号：");
    edtnumber = labeledEdit(header, "edtnumber", numberCaption, 30, 150);
    addToRow(row, edtnumber, numberCaption);
    if (m_info.kind == TOrderKind::Turnover) {
        btnoutdept = lookupEdit(header, "btnoutdept", QStringLiteral("调出部门："), 150);
        btnindept = lookupEdit(header, "btnindept", QStringLiteral("调入部门："), 150);
        edtmemo = labeledEdit(header, "edtmemo", QStringLiteral("备    注："), 100, 260);
        addToRow(row, btnoutdept, QStringLiteral("调出部门："));
        addToRow(row, btnindept, QStringLiteral("调入部门："));
        addToRow(row, edtmemo, QStringLiteral("备    注："));
        // Picking a department goes through deptSelected, which may clear grid data; typing a name
        // goes through deptNameChanged, which only marks an unknown name.
        btnoutdept->OnQelSelected = [this](QObject *) { deptSelected(btnoutdept); };
        btnindept->OnQelSelected = [this](QObject *) { deptSelected(btnindept); };
        btnoutdept->OnQelChange = [this](QObject *) {
            deptNameChanged(btnoutdept, QStringLiteral("调出部门名称不存在，请重新选择"));
        };
        btnindept->OnQelChange = [this](QObject *) {
            deptNameChanged(btnindept, QStringLiteral("调入部门名称不存在，请重新选择"));
        };
    } else if (m_info.kind == TOrderKind::Repair) {
        btnrepairdept = lookupEdit(header, "btnrepairdept", QStringLiteral("送修部门："), 150);
        edtmemo = labeledEdit(header, "edtmemo", QStringLiteral("维修摘要："), 200, 300);
        addToRow(row, btnrepairdept, QStringLiteral("送修部门："));
        addToRow(row, edtmemo, QStringLiteral("维修摘要："));
        btnrepairdept->OnQelSelected = [this](QObject *) { deptSelected(btnrepairdept); };
        btnrepairdept->OnQelChange = [this](QObject *) {
            deptNameChanged(btnrepairdept, QStringLiteral("送修部门不存在，请重新选择"));
        };
    } else {
        edtreason = labeledEdit(header, "edtreason", QStringLiteral("报废理由："), 100, 300);
        addToRow(row, edtreason, QStringLiteral("报废理由："));
    }
    row->addStretch(1);
    layout->addWidget(header);

    // Every loop in this file starts at row 1, and the delete paths never take the grid below two
    // rows, so one line row always remains.
    SG = orderGrid(this, "SG", true);
    SG->setContextMenuPolicy(Qt::ActionsContextMenu);
    auto *addRow = new QAction(QStringLiteral("增加一行"), SG);
    auto *delRow = new QAction(QStringLiteral("删除一行"), SG);
    SG->addAction(addRow);
    SG->addAction(delRow);
    connect(addRow, &QAction::triggered, this, [this] { addrowClick(); });
    connect(delRow, &QAction::triggered, this, [this] { delrowClick(); });
    layout->addWidget(SG, 1);
    // Panel 1 shows the clicked row and its code, panel 3 the search hint and panel 4 the hints
    // raised through QelFormEx1.
    SB = statusBar(this, {50, 250, 120, 600, 200});
    layout->addWidget(SB);

    SG->OnQelDropDownOpenData = [this](QObject *, QWidget *editor, int col, int row) {
        dropDown(editor, col, row);
    };
    SG->OnQelEditChange = [this](QObject *, QWidget *) { editChanged(); };
    SG->OnQelClick = [this](QObject *) { sgClick(); };
    act_Add->OnExecute = [this](QObject *) { act_AddExecute(); };
    act_Save->OnExecute = [this](QObject *) { act_SaveExecute(); };
    act_Close->OnExecute = [this](QObject *) { act_CloseExecute(); };
    // This is wired for every kind; ac_VerifyExecute itself refuses kinds without hasAudit.
    ac_Verify->OnExecute = [this](QObject *) { ac_VerifyExecute(); };
    ac_ShowCol->OnExecute = [this](QObject *) { ShowDictShowSet(SG, m_info.lineDict, this); };
    QelFormEx1->OnQelShowHint = [this](const QString &hint, const QString &) {
        SB->setPanelText(4, hint);
    };
    Loaded();
}

// Option 1 starts a new order and option 2 loads a saved one; any other option only resets the
// controls and reports success. A kind with an empty modifyCode fails option 2. m_unsaved starts
// true even for a loaded order, so audit needs a save first.
bool TfDevOrder::initFm(int iOpt, const QString &sValue, int iPrivilegeID)
{
    TQelForm::initFm(iOpt, sValue, iPrivilegeID);
    m_iOpt = iOpt;
    act_Save->setEnabled(true);
    ac_Verify->setEnabled(m_info.hasAudit);
    m_unsaved = true;
    SB->setPanelText(3, kSearchHint);
    initControl();
    bool ok = true;
    if (iOpt == 1)
        initAdd();
    else if (iOpt == 2)
        ok = m_info.modifyCode.isEmpty() ? false : initModify(sValue);
    // This is set only after loading, so the value changes made while loading reach deptSelected
    // and deptNameChanged while both still return at once.
    m_ready = true;
    return ok;
}

// Re-initialises the department lookups and records their starting value and text as the
// remembered state that deptSelected compares against. The in department starts empty. The grid is
// then opened on the kind's line dictionary and emptied.
void TfDevOrder::initControl()
{
    edtnumber->setEnabled(false);
    if (btnoutdept) {
        InitCodeLookupEdit(btnoutdept, QStringLiteral("btnoutdept"), true);
        InitCodeLookupEdit(btnindept, QStringLiteral("btnindept"), true);
        btnindept->InitValue(QString(), QString());
        m_out = {btnoutdept->QelValue(), btnoutdept->text()};
        m_in = {};
    }
    if (btnrepairdept) {
        InitCodeLookupEdit(btnrepairdept, QStringLiteral("btnrepairdept"), true);
        m_repairDept = {btnrepairdept->QelValue(), btnrepairdept->text()};
    }
    SG->OpenDict(GetDataDictSQL(m_info.lineDict, true));
    resetGrid();
}

void TfDevOrder::resetGrid()
{
    SG->ClearError();
    SG->ClearGrid(2);
}

// The new number comes from the kind's number generator.
void TfDevOrder::initAdd()
{
    SetFormCaption(m_info.dialogCaption + QStringLiteral("【增加】"));
    edtnumber->setText(GetQelParam()->genListCode(m_info.numberCode, false));
}

// The number reaches SQL only as a quoted literal. Turnover takes both departments from the
// order's rows and scrap takes its reason from the first row; repair loads no header fields. Any
// failed query returns false and leaves the form partly filled.
bool TfDevOrder::initModify(const QString &sNumber)
{
    SetFormCaption(m_info.dialogCaption + QStringLiteral("【修改】"));
    m_sInitValues = sNumber;
    TDM *dm = GetDM();
    const QString where = QStringLiteral(" where code = ") + SqlQuoted(sNumber);
    if (m_info.kind == TOrderKind::Turnover) {
        if (!OpenSQL(QStringLiteral("select distinct outdeptid, indeptid, code from "
                                    "T_Dev_Turnover") +
                         where,
                     dm->qry1))
            return false;
        const QString out = dm->getFieldByName(QStringLiteral("outdeptid")).trimmed();
        const QString in = dm->getFieldByName(QStringLiteral("indeptid")).trimmed();
        // These setters run before m_ready is set, so no clearing question is asked; the
        // remembered pairs are synced afterwards.
        btnoutdept->SetValue(out, false);
        btnindept->SetValue(in, false);
        m_out = {btnoutdept->QelValue(), btnoutdept->text()};
        m_in = {btnindept->QelValue(), btnindept->text()};
    } else if (m_info.kind == TOrderKind::Scrap) {
        if (!OpenSQL(QStringLiteral("select * from T_Dev_Scrap") + where, dm->qry1))
            return false;
        edtreason->setText(dm->getFieldByName(QStringLiteral("reason")));
    }
    edtnumber->setText(sNumber);
    const QString sql = qel::sql::TemplateSql(m_info.modifyCode, QStringLiteral("fm"),
                                              {{QStringLiteral("code"), sNumber}})
                            .value_or(QString());
    if (sql.isEmpty() || !SG->OpenData(sql, true))
        return false;
    // The grid keeps two or more rows even for an order with no lines, the same minimum the delete
    // paths keep.
    SG->setRowCount(std::max(SG->RowCount(), 2));
    return true;
}

// Unlike initAdd, this keeps the out department and its remembered value. It clears the in
// department, the repair memo, the scrap reason and all lines.
void TfDevOrder::act_AddExecute()
{
    if (!askYes(m_info.newQuestion))
        return;
    m_iOpt = 1;
    m_sInitValues.clear();
    SetFormCaption(m_info.dialogCaption + QStringLiteral("【增加】"));
    edtnumber->setText(GetQelParam()->genListCode(m_info.numberCode, false));
    if (btnindept) {
        btnindept->InitValue(QString(), QString());
        m_in = {};
    }
    if (m_info.kind == TOrderKind::Repair) {
        edtmemo->clear();
        // The usual sending department of a new repair order.
        const QString dept = firstValue(
            this, QStringLiteral("select id from T_Bas_Dept where name = '内科'"),
            QStringLiteral("id"));
        btnrepairdept->InitValue(dept, QStringLiteral("内科"));
        m_repairDept = {dept, QStringLiteral("内科")};
    }
    if (edtreason)
        edtreason->clear();
    // Audit stays off until the new order is saved; only the turnover save turns it back on.
    ac_Verify->setEnabled(false);
    resetGrid();
    act_Save->setEnabled(true);
    m_unsaved = true;
    SetPrivilege();
}

// A line counts only when its asset id cell parses as a row id; a blank or non-numeric id makes it
// a blank line that saving, checking and picking skip.
bool TfDevOrder::lineFilled(int row) const
{
    return RowId(SG->GetValue(kAsset, QString(), row)).has_value();
}

// Sets the lookup list's SQL for the column being edited. A button click searches with an empty
// condition, otherwise the typed text is used; departments enter the templates only as parsed ids.
// Columns without a case, and templates that produce nothing, leave the lookup's SQL untouched.
void TfDevOrder::dropDown(QWidget *editor, int col, int)
{
    auto *lookup = qobject_cast<TkivButtonedEdit *>(editor);
    if (!lookup)
        return;
    const QString field = SG->GetFieldName(col);
    const QString typed = lookup->QelButtonClicking() ? QString() : lookup->text().trimmed();
    QString sql;
    if (field == kName) {
        QList<QPair<QString, QString>> params{{QStringLiteral("condition"), typed}};
        // Devices are searched within the out department for turnover and the sending department
        // for repair; scrap has neither edit, so it passes no deptid.
        TkivButtonedEdit *dept = btnoutdept ? btnoutdept : btnrepairdept;
        if (dept)
            params.append({QStringLiteral("deptid"), numberText(RowId(dept->QelValue()))});
        sql = qel::sql::TemplateSql(m_info.searchCode, QStringLiteral("sgsearch"), params)
                  .value_or(QString());
        lookup->QelShowTitle = true;
        lookup->QelHideColCount = 1;
        lookup->QelDropDownWidth = 900;
        lookup->QelDropDownHeight = 300;
    } else if (field == u"保管人" && btnindept) {
        sql = qel::sql::TemplateSql(
                  QStringLiteral("TfDevTurnoverkeeperid"), QStringLiteral("sgsearch"),
                  {{QStringLiteral("condition"), typed},
                   {QStringLiteral("deptid"), numberText(RowId(btnindept->QelValue()))}})
                  .value_or(QString());
        lookup->QelShowTitle = false;
        lookup->QelHideColCount = 1;
        lookup->QelDropDownWidth = 220;
        lookup->QelDropDownHeight = 300;
    } else if (field == u"送修人员" && btnrepairdept) {
        // Offered where the site's line dictionary makes the column a lookup.
        sql = qel::sql::TemplateSql(
                  QStringLiteral("TfDevrepairer"), QStringLiteral("sgsearch"),
                  {{QStringLiteral("condition"), typed},
                   {QStringLiteral("deptid"), numberText(RowId(btnrepairdept->QelValue()))}})
                  .value_or(QString());
        lookup->QelShowTitle = false;
        lookup->QelHideColCount = 1;
    } else if (field == u"资产去向") {
        sql = qel::sql::TemplateSql(QStringLiteral("TfDevscraptypeSearch"),
                                    QStringLiteral("sgsearch"), {})
                  .value_or(QString());
        lookup->QelShowTitle = false;
        lookup->QelHideColCount = 1;
        lookup->QelDropDownWidth = 220;
        lookup->QelDropDownHeight = 300;
    }
    if (!sql.isEmpty())
        lookup->DataSet()->setSQL(sql);
}

// Typing a device name in the last row appends a blank row, so there is always one to type into
// next. Name-column marks are then cleared and the duplicate check run again, so only the current
// first duplicate stays marked.
void TfDevOrder::editChanged()
{
    m_unsaved = true;
    if (SG->GetFieldName(SG->EditorCol()) == kName && SG->EditorRow() == SG->RowCount() - 1)
        SG->setRowCount(SG->RowCount() + 1);
    clearDeviceMarks();
    devchk();
}

// Only the name column is cleared; keeper and destination marks from CheckFMErr stay until
// resetGrid or new marks replace them.
void TfDevOrder::clearDeviceMarks()
{
    const int col = SG->GetFieldCol(kName);
    for (int r = 1; r < SG->RowCount(); ++r)
        SG->SetError(false, QString(), col, r);
}

void TfDevOrder::sgClick()
{
    const QString code = SG->GetValue(kCode);
    SB->setPanelText(1, QStringLiteral("第") + QString::number(SG->Row()) +
                            QStringLiteral("行  设备编号：") + code);
    SB->setPanelText(3, kSearchHint);
}

void TfDevOrder::addrowClick()
{
    SG->setRowCount(SG->RowCount() + 1);
    SG->setRow(SG->RowCount() - 1);
}

// With one line row left (two rows in all), the cells are cleared instead of the row being
// deleted, which keeps the grid's minimum of two rows.
void TfDevOrder::delrowClick()
{
    const int row = SG->Row();
    if (row < 1 || row >= SG->RowCount())
        return;
    if (SG->RowCount() <= 2)
        SG->ClearRowCells(row);
    else
        SG->DeleteRow(row);
    m_unsaved = true;
    clearDeviceMarks();
    devchk();
}

// Compares trimmed asset codes pairwise and marks only the first pair found, on the earlier row.
// Example: codes A, B, A in rows 1 to 3 mark row 1 with 第【1】行设备 与 第【3】设备重复, select row 1 and
// return true. Blank codes never match.
bool TfDevOrder::devchk()
{
    const int col = SG->GetFieldCol(kName);
    for (int i = 1; i < SG->RowCount(); ++i) {
        const QString code = SG->GetValue(kCode, QString(), i).trimmed();
        if (code.isEmpty())
            continue;
        for (int j = i + 1; j < SG->RowCount(); ++j) {
            if (SG->GetValue(kCode, QString(), j).trimmed() != code)
                continue;
            SG->SetError(true,
                         QStringLiteral("第【") + QString::number(i) + QStringLiteral("】行设备 与 第【") +
                             QString::number(j) + QStringLiteral("】设备重复! 请检查或删除。"),
                         col, i);
            SG->setRow(i);
            return true;
        }
    }
    return false;
}

// Marks every failing cell or edit of the kind before answering, so all errors show at once.
bool TfDevOrder::CheckFMErr()
{
    bool error = false;
    if (m_info.kind == TOrderKind::Turnover) {
        const int keeperCol = SG->GetFieldCol(QStringLiteral("保管人"));
        for (int r = 1; r < SG->RowCount(); ++r) {
            if (!lineFilled(r))
                continue;
            // The keeper id is checked before the keeper name, so each line gets at most one
            // keeper mark.
            if (SG->GetValue(QStringLiteral("保管人id"), QString(), r).trimmed().isEmpty()) {
                SG->SetError(true, QStringLiteral("保管人不存在或为空"), keeperCol, r);
                error = true;
            } else if (SG->GetValue(QStringLiteral("保管人"), QString(), r).trimmed().isEmpty()) {
                SG->SetError(true, QStringLiteral("保管人不可为空"), keeperCol, r);
                error = true;
            }
        }
        if (btnoutdept->QelValue().trimmed().isEmpty()) {
            btnoutdept->SetError(true, QStringLiteral("请选择调出科室"));
            error = true;
        }
        if (btnindept->QelValue().trimmed().isEmpty()) {
            btnindept->SetError(true, QStringLiteral("请选择调入科室"));
            error = true;
        } else if (btnindept->text().trimmed() == btnoutdept->text().trimmed()) {
            btnindept->SetError(true, QStringLiteral("调入科室与调出科室不能重复"));
            error = true;
        }
    } else if (m_info.kind == TOrderKind::Repair) {
        if (edtmemo->text().trimmed().isEmpty()) {
            edtmemo->SetError(true, QStringLiteral("维修摘要不可为空"));
            SetControlFocus(edtmemo);
            error = true;
        }
    } else {
        const int col = SG->GetFieldCol(QStringLiteral("资产去向"));
        for (int r = 1; r < SG->RowCount(); ++r)
            if (lineFilled(r) &&
                SG->GetValue(QStringLiteral("资产去向"), QString(), r).trimmed().isEmpty()) {
                SG->SetError(true, QStringLiteral("资产去向信息不可为空"), col, r);
                error = true;
            }
        if (edtreason->text().trimmed().isEmpty()) {
            edtreason->SetError(true, QStringLiteral("报废理由不可为空"));
            error = true;
        }
    }
    // devchk is evaluated first, so duplicates are marked even when other errors were found; with
    // error on the left, short-circuiting would skip it.
    return devchk() || error;
}

// Builds the insert for one grid line into the kind's table. Text values go in quoted, timestamps
// as a bare getdate() so the server's clock is used, and the asset id as a parsed number. The
// order number goes into code, the column the save's delete keys on. An empty result aborts the
// whole save.
QString TfDevOrder::saveInsert(int row, const QString &opter)
{
    TResSql *res = GetQelParam()->qelResSql();
    res->setTable(m_info.table, QString(), true);
    const auto add = [&](const char *name, const QString &value) {
        res->AddParam(QString::fromLatin1(name), value, qelStrQuoted);
    };
    const auto now = [&](const char *name) {
        res->AddParam(QString::fromLatin1(name), QStringLiteral("getdate()"), qelStrBare);
    };
    const auto line = [&](const QString &field) {
        return SG->GetValue(field, QString(), row).trimmed();
    };
    const QString number = edtnumber->text().trimmed();
    add("assetid", numberText(RowId(line(kAsset))));
    add("code", number);
    if (m_info.kind == TOrderKind::Turnover) {
        add("outdeptid", numberText(RowId(btnoutdept->QelValue())));
        add("outid", opter);
        add("indeptid", numberText(RowId(btnindept->QelValue())));
        add("inid", opter);
        now("turnoverdate");
        add("opterid", opter);
        now("optdate");
        add("keeperid", line(QStringLiteral("保管人id")));
    } else if (m_info.kind == TOrderKind::Repair) {
        add("repairdept", numberText(RowId(btnrepairdept->QelValue())));
        add("keeperid", line(QStringLiteral("保管人id")));
        add("repairer", line(QStringLiteral("维修人员")));
        now("repairtime");
        add("repairunit", line(QStringLiteral("维修单位")));
        add("repairfee", line(QStringLiteral("维修费用")));
        add("telno", numberText(RowId(line(QStringLiteral("维修电话")))));
        add("repairperiod", line(QStringLiteral("维修耗时")));
        add("repairnotes", edtmemo->text().trimmed());
        add("opterid", opter);
        now("optdate");
    } else {
        add("scraptype", line(QStringLiteral("资产去向id")));
        add("opterid", opter);
        now("optertime");
        add("reason", edtreason->text().trimmed());
        add("depreciationamt", line(QStringLiteral("折旧后余额")));
        add("recoveramt", line(QStringLiteral("实际回收金额")));
        // Scrap lines are written as drafts, state 0.
        add("state", QStringLiteral("0"));
    }
    return res->getInsert(false);
}

// Validates, then rewrites the whole order in one transaction: the guard; for repair, the release
// of the assets the order held; a delete of every row with this number; one insert per filled
// line; and, for repair, state 3 on each line's asset. Example: a repair order with assets 11, 12
// and 15 sends the guard with "11,12,15", then the release, the delete, three inserts and three
// updates, nine statements in all, and a failure anywhere writes none of them.
bool TfDevOrder::act_SaveExecute()
{
    if (!act_Save->isEnabled())
        return false;
    // When the lock reports Skipped, this call returns false without saving.
    TQelFormEx::TEventLock lock(QelFormEx1, act_Save);
    if (lock.Skipped())
        return false;
    if (CheckFMErr()) {
        ShowHintMessage(QStringLiteral("界面上有错误"), true);
        return false;
    }
    const QString number = edtnumber->text().trimmed();
    const QString opter = opterText();
    QStringList ids, inserts;
    for (int r = 1; r < SG->RowCount(); ++r) {
        if (!lineFilled(r))
            continue;
        const QString insert = saveInsert(r, opter);
        // A line whose insert cannot be built stops the save before anything is sent.
        if (insert.isEmpty())
            return false;
        ids << numberText(RowId(SG->GetValue(kAsset, QString(), r)));
        inserts << insert;
    }
    if (inserts.isEmpty()) {
        ShowHintMessage(m_info.noLineText, true);
        return false;
    }
    m_sqlList->Clear();
    m_sqlList->Add(OrderGuardStatement(m_info, number, "save",
                                  m_info.kind == TOrderKind::Repair ? ids.join(QLatin1Char(','))
                                                                    : QString()));
    // A line taken off a repair order gives its asset back before the order is rewritten.
    if (m_info.kind == TOrderKind::Repair)
        m_sqlList->Add(ReleaseRepairAssets(number));
    m_sqlList->Add(QStringLiteral("delete ") + m_info.table + QStringLiteral(" where code = ") +
                   SqlQuoted(number));
    for (const QString &insert : inserts)
        m_sqlList->Add(insert);
    if (m_info.kind == TOrderKind::Repair)
        for (const QString &id : ids)
            m_sqlList->Add(QStringLiteral("update T_Dev_Detail set state = 3 where id = ") + id);
    if (!TransSQL(*m_sqlList))
        return false;
    m_isOK = true;
    // A modify is logged with the number it loaded, an add with 0.
    if (m_iOpt == 2)
        SetLogByDB(QStringLiteral("修改") + number, m_sInitValues);
    else
        SetLogByDB(QStringLiteral("增加") + number, QStringLiteral("0"));
    const bool plain = m_info.kind == TOrderKind::Turnover;
    ShowHintMessage(m_iOpt == 2 ? QStringLiteral("修改成功") : QStringLiteral("保存成功"), !plain);
    // Deletes blank-code rows bottom up while more than two rows remain; going bottom up keeps the
    // indexes of rows not yet visited valid.
    for (int r = SG->RowCount() - 1; r >= 1; --r)
        if (SG->GetValue(kCode, QString(), r).trimmed().isEmpty() && SG->RowCount() > 2)
            SG->DeleteRow(r);
    // Audit requires m_unsaved to be false, so it becomes possible only from here; turnover also
    // turns its action back on.
    m_unsaved = false;
    if (m_info.kind == TOrderKind::Turnover)
        ac_Verify->setEnabled(true);
    return true;
}

// Asks only while unsaved data can still be saved, so after an audit has disabled save it closes
// without asking. An answer of 6 saves first, and the dialog stays open if TypedNumbersStored
// reports false or the save fails; any other answer closes without saving.
bool TfDevOrder::act_CloseExecute()
{
    if (m_unsaved && act_Save->isEnabled()) {
        const int answer =
            GetAppPara()->qelMessageBox(QStringLiteral("界面数据未保存，是否先保存界面数据?"),
                                        MB_YESNO | MB_ICONQUESTION);
        if (answer == 6 && (!TypedNumbersStored() || !act_SaveExecute()))
            return false;
    }
    TQelForm::act_CloseExecute(this);
    return true;
}

// Re-reads each line's asset from the database before an audit. For turnover, any line whose state
// AssetStateText turns into a text is marked and stops the check; then each asset whose current
// department differs from the saved out department is marked. For scrap, assets whose state reads
// 4 are marked 设备已报废. Lines without a code or a numeric id are skipped, and an asset with no
// department found passes.
bool TfDevOrder::auditChecks()
{
    const int col = SG->GetFieldCol(kName);
    bool marked = false;
    if (m_info.kind == TOrderKind::Turnover) {
        for (int r = 1; r < SG->RowCount(); ++r) {
            const QString code = SG->GetValue(kCode, QString(), r).trimmed();
            if (code.isEmpty())
                continue;
            const QString text = AssetStateText(
                firstValue(this,
                           QStringLiteral("select state from t_dev_detail where code = ") +
                               SqlQuoted(code),
                           QStringLiteral("state")));
            if (!text.isEmpty()) {
                SG->SetError(true, text, col, r);
                SG->setRow(r);
                marked = true;
            }
        }
        if (marked)
            return false;
        // The out department is read from the saved rows; these match the edit, because changing
        // it marks the dialog unsaved and audit refuses unsaved dialogs.
        const QString out = firstValue(
            this,
            QStringLiteral("select outdeptid, assetid from T_Dev_Turnover where code = ") +
                SqlQuoted(edtnumber->text().trimmed()),
            QStringLiteral("outdeptid"));
        for (int r = 1; r < SG->RowCount(); ++r) {
            const std::optional<qint64> id = RowId(SG->GetValue(kAsset, QString(), r));
            if (!id || SG->GetValue(kCode, QString(), r).trimmed().isEmpty())
                continue;
            const QString dept = firstValue(
                this, QStringLiteral("select deptid from T_Dev_Detail where id = ") +
                          QString::number(*id),
                QStringLiteral("deptid"));
            if (!dept.isEmpty() && dept != out) {
                SG->SetError(true, QStringLiteral("设备已不在调出科室"), col, r);
                SG->setRow(r);
                marked = true;
            }
        }
        if (marked)
            ShowHintMessage(QStringLiteral("设备已不在调出科室"), false);
        return !marked;
    }
    for (int r = 1; r < SG->RowCount(); ++r) {
        const std::optional<qint64> id = RowId(SG->GetValue(kAsset, QString(), r));
        if (!id || SG->GetValue(kCode, QString(), r).trimmed().isEmpty())
            continue;
        const QString state =
            firstValue(this, QStringLiteral("SELECT state FROM T_Dev_Detail where id = ") +
                                 QString::number(*id),
                       QStringLiteral("state"));
        if (state == u"4") {
            SG->SetError(true, QStringLiteral("设备已报废"), col, r);
            SG->setRow(r);
            marked = true;
        }
    }
    if (marked)
        ShowHintMessage(QStringLiteral("设备已报废"), false);
    return !marked;
}

// Refuses while unsaved, so the rows audited are the ones the grid shows; the database checks run
// before the number test and the question. After a successful transaction both save and audit are
// disabled, so the dialog stays read-only and closing asks nothing.
bool TfDevOrder::ac_VerifyExecute()
{
    if (!m_info.hasAudit || !ac_Verify->isEnabled())
        return false;
    TQelFormEx::TEventLock lock(QelFormEx1, ac_Verify);
    if (lock.Skipped())
        return false;
    if (m_unsaved) {
        ShowHintMessage(QStringLiteral("界面数据未保存，请先保存界面数据"), true);
        return false;
    }
    if (!auditChecks())
        return false;
    const QString number = edtnumber->text().trimmed();
    // An empty number or 0 counts as no order.
    if (number.isEmpty() || number == u"0") {
        ShowHintMessage(QStringLiteral("请选择要审核的数据"), true);
        return false;
    }
    const QString question = m_info.kind == TOrderKind::Turnover
                                 ? QStringLiteral("是否审核单号为：【") + number +
                                       QStringLiteral("】的数据")
                                 : QStringLiteral("是否审核报废单号为：【") + number +
                                       QStringLiteral("】 的数据");
    if (!askYes(question))
        return false;
    m_sqlList->Clear();
    for (const QString &sql : AuditStatements(m_info, number, opterText(), true))
        m_sqlList->Add(sql);
    if (!TransSQL(*m_sqlList))
        return false;
    ShowHintMessage(QStringLiteral("审核成功"), true);
    ac_Verify->setEnabled(false);
    act_Save->setEnabled(false);
    SetPrivilege();
    return true;
}

// The picker is parented to the dialog and deleted when this returns; pickLines reads its result
// fields through references while it still exists.
void TfDevOrder::DevUseClick()
{
    auto *picker = new TfDevUseall(this);
    std::unique_ptr<TfDevUseall> owned(picker);
    // The picker's privilege tag serves as both its initFm option and its privilege.
    pickLines(picker, QString::number(ids::kTurnoverPickAssets), picker->m_sDevIdist,
              picker->m_DeleDevIdList, picker->m_actselect);
}

void TfDevOrder::ac_CallExecute()
{
    auto *picker = new TfDevTurnovercall(this);
    std::unique_ptr<TfDevTurnovercall> owned(picker);
    pickLines(picker, QString::number(ids::kTurnoverCall), picker->m_sDevcallIdist,
              picker->m_DeleDevcallIdList, picker->m_confir);
}

// Lets a picker choose assets of the out department and merges its answer into the grid: lines the
// user unchecked are removed, and checked assets not yet on a line are loaded.
void TfDevOrder::pickLines(TQelForm *picker, const QString &tag, QString &checked,
                           const QString &unchecked, const bool &confirmed)
{
    // Only turnover has btnoutdept; without a parsed out department id no picker opens.
    const std::optional<qint64> out = btnoutdept ? RowId(btnoutdept->QelValue()) : std::nullopt;
    if (!out) {
        ShowHintMessage(QStringLiteral("请选择调出科室"), false);
        return;
    }
    // Trailing blank rows are dropped first, and row 1 always stays.
    for (int r = SG->RowCount() - 1; r > 1 && !lineFilled(r); --r)
        SG->DeleteRow(r);
    qel::sql::TCheckedIdSet ids;
    for (int r = 1; r < SG->RowCount(); ++r)
        if (lineFilled(r))
            ids.add(SG->GetValue(kAsset, QString(), r));
    picker->setWindowFlag(Qt::Window);
    // The ids already on lines pre-check the picker.
    checked = ids.join();
    if (!picker->initFm(tag.toInt(), QString::number(*out), tag.toInt()))
        return;
    if (OnShowPicker)
        OnShowPicker(picker);
    else
        qel::baseforms::ShowModalDialog(picker);
    // Closing the picker without confirming leaves the grid untouched.
    if (!confirmed)
        return;
    // Lines whose asset was unchecked are removed bottom up, and the last line row is cleared
    // instead of deleted.
    for (int r = SG->RowCount() - 1; r >= 1; --r) {
        const QString id = numberText(RowId(SG->GetValue(kAsset, QString(), r)));
        if (id.isEmpty() || !qel::sql::TCheckedIdSet(unchecked).contains(id))
            continue;
        if (SG->RowCount() > 2)
            SG->DeleteRow(r);
        else
            SG->ClearRowCells(r);
    }
    qel::sql::TCheckedIdSet add;
    for (const QString &piece : checked.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const std::optional<qint64> id = RowId(piece);
        if (!id)
            continue;
        bool onLine = false;
        for (int r = 1; r < SG->RowCount() && !onLine; ++r)
            onLine = RowId(SG->GetValue(kAsset, QString(), r)) == id;
        if (!onLine)
            add.add(QString::number(*id));
    }
    // This is set after any confirm, even when nothing changed.
    m_unsaved = true;
    if (add.isEmpty())
        return;
    bool anyLine = false;
    for (int r = 1; r < SG->RowCount() && !anyLine; ++r)
        anyLine = lineFilled(r);
    // One asset at a time: the template takes one parsed id.
    for (const QString &id : add.join().split(QLatin1Char(','))) {
        const QString sql =
            qel::sql::TemplateSql(QStringLiteral("TfDevTurnoverViewuse"), QStringLiteral("fm"),
                                  {{QStringLiteral("assetid"), id}})
                .value_or(QString());
        // The first load into a grid without filled lines passes true and every later load false;
        // a failed template or load stops the loop and keeps the lines already loaded.
        if (sql.isEmpty() || !SG->OpenData(sql, !anyLine))
            break;
        anyLine = true;
    }
}

// Compares a picked department with the remembered one. A changed out or sending department
// empties the grid, and a changed in department empties the keepers on every line. Refusing the
// question restores the remembered value and text.
void TfDevOrder::deptSelected(TkivButtonedEdit *edit)
{
    if (!m_ready)
        return;
    Remembered &kept = edit == btnoutdept ? m_out : edit == btnindept ? m_in : m_repairDept;
    if (edit->QelValue() == kept.value)
        return;
    bool ask = true;
    QString question;
    if (edit == btnoutdept) {
        question = QStringLiteral("是否更改调出科室且清空表格内数据 ");
    } else if (edit == btnindept) {
        question = QStringLiteral("是否更改调入科室且清空保管人数据 ");
        // Asks only when the current row holds a keeper; the keeper columns of every line are
        // cleared either way.
        ask = !SG->GetValue(QStringLiteral("保管人id")).trimmed().isEmpty() ||
              !SG->GetValue(QStringLiteral("保管人")).trimmed().isEmpty();
    } else {
        question = QStringLiteral("是否更改送修部门且清空表格内数据 ");
        // With no code in row 1 it returns at once, without asking and without updating the
        // remembered value.
        ask = !SG->GetValue(kCode, QString(), 1).trimmed().isEmpty();
        if (!ask)
            return;
    }
    if (ask && !askYes(question)) {
        edit->InitValue(kept.value, kept.text);
        return;
    }
    if (edit == btnindept) {
        for (int r = 1; r < SG->RowCount(); ++r) {
            SG->SetValue(QStringLiteral("保管人"), QString(), r);
            SG->SetValue(QStringLiteral("保管人id"), QString(), r);
        }
    } else {
        resetGrid();
    }
    m_unsaved = true;
    kept = {edit->QelValue(), edit->text()};
}

// Marks a typed department name that matches no row of t_bas_dept; the name reaches SQL quoted.
// Only a count of exactly 0 marks it, so an empty answer leaves the edit unmarked, and this method
// never clears a mark.
void TfDevOrder::deptNameChanged(TkivButtonedEdit *edit, const QString &error)
{
    if (!m_ready || edit->text().trimmed().isEmpty())
        return;
    const QString count = firstValue(
        this,
        QStringLiteral("select count(code) icount from t_bas_dept where name = ") +
            SqlQuoted(edit->text().trimmed()),
        QStringLiteral("icount"));
    if (count == u"0")
        edit->SetError(true, error);
}
