#include "modules/equipment/dev_order.h"

#include "controls/grids/edits/buttoned_edit.h"
#include "controls/grids/edits/date_edits.h"
#include "controls/grids/edits/line_edits.h"
#include "controls/grids/inputgrid/input_grid.h"
#include "controls/skin/kiv_page_control.h"
#include "controls/skin/status_bar.h"
#include "core/session/app_para.h"
#include "core/session/qel_param.h"
#include "core/sql/res_sql.h"
#include "core/text/text_utils.h"
#include "framework/dict_show_set.h"
#include "framework/dm.h"
#include "framework/form_ex.h"
#include "framework/qel_print.h"
#include "framework/sql_steps.h"
#include "modules/inpatient/registration/guarded_write.h"
#include "modules/inpatient/registration/shared/dialog_fields.h"
#include "platform/ado/ado_query.h"
#include "platform/vcl/date_time.h"
#include "platform/vcl/message_box.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QMenu>
#include <QShowEvent>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

using qel::inpatient::RowId;

namespace qel::equipment
{

const TOrderKindInfo &OrderKind(TOrderKind kind)
{
    static const TOrderKindInfo turnover{
        TOrderKind::Turnover, "turnover", QStringLiteral("T_Dev_Turnover"),
        QStringLiteral("8190301"), QStringLiteral("fDevTurnover"), QStringLiteral("调配信息"),
        QStringLiteral("fDevTurnoverView"), QStringLiteral("设备调配"), 81903000,
        {QStringLiteral("草稿"), QStringLiteral("已审核")}, QStringLiteral("T_Dev_Detailsearch"),
        QStringLiteral("TfDevTurnoverSearch"), QStringLiteral("TfDevTurnoverView"),
        QStringLiteral("T_Dev_Turnover"), QStringLiteral("TfDevTurnoverView2"),
        QStringLiteral("T_Dev_Turnover2"), QStringLiteral("T_Dev_Turnover2"),
        QStringLiteral("TfDevTurnoverViewModifysg"), QStringLiteral("TfDevTurnoverViewPrint"),
        QStringLiteral("code"), QStringLiteral("确认要打开新调配单吗?"),
        QStringLiteral("请选择要调配的设备"),
        QStringLiteral("数据删除后不可恢复，是否删除调配单号为：【"), QStringLiteral("请选择调配单"),
        QStringLiteral("设备调配单"), QStringLiteral("导出设备调配单成功"),
        QStringLiteral("设备调配单明细"), QStringLiteral("导出设备调配单 单号【"), true};
    static const TOrderKindInfo repair{
        TOrderKind::Repair, "repair", QStringLiteral("T_Dev_Repair"), QStringLiteral("8190401"),
        QStringLiteral("fDevRepair"), QStringLiteral("维修信息"), QStringLiteral("fDevRepairView"),
        QStringLiteral("设备维修"), 81904000, {QStringLiteral("维修中"), QStringLiteral("已维修")},
        QStringLiteral("T_Dev_Repair3"), QStringLiteral("TfDevRepairSearch"),
        QStringLiteral("fDevRepairView"), QStringLiteral("T_Dev_Repair"),
        QStringLiteral("fDevRepairView2"), QStringLiteral("T_Dev_Repair2"),
        QStringLiteral("T_Dev_Repaired"), QString(), QStringLiteral("TfDevRepairViewPrint"),
        QStringLiteral("code"), QStringLiteral("确认要打开新维修单吗?"),
        QStringLiteral("请选择要维修的设备"),
        QStringLiteral("删除后数据不可还原，是否删除维修单号为：【"), QStringLiteral("请选择维修单"),
        QStringLiteral("设备维修单"), QStringLiteral("导出设备维修单成功"),
        QStringLiteral("设备维修单明细"), QStringLiteral("导出设备维修单 单号【"), false};
    // Scrap prints with the repair list's code: site print styles are kept under it.
    static const TOrderKindInfo scrap{
        TOrderKind::Scrap, "scrap", QStringLiteral("T_Dev_Scrap"), QStringLiteral("8190501"),
        QStringLiteral("fDevScrap"), QStringLiteral("报废信息"), QStringLiteral("fDevScrapView"),
        QStringLiteral("设备报废"), 81905000, {QStringLiteral("草稿"), QStringLiteral("已审核")},
        QStringLiteral("T_Dev_Scrap_sg"), QStringLiteral("TfDevScrapSearch"),
        QStringLiteral("fDevScrapView"), QStringLiteral("T_Dev_Scrap"),
        QStringLiteral("fDevScrapView2"), QStringLiteral("T_Dev_Scrap1"),
        QStringLiteral("T_Dev_Scrap1"), QStringLiteral("TfDevScrapViewModify"),
        QStringLiteral("TfDevRepairViewPrint"), QStringLiteral("acode"),
        QStringLiteral("确认要打开新报废单吗?"), QStringLiteral("请选择要报废的设备"),
        QStringLiteral("删除之后数据不可还原，是否删除报废单号为：【"),
        QStringLiteral("请选择报废单"), QStringLiteral("设备报废单"),
        QStringLiteral("导出设备报废单成功"), QStringLiteral("设备报废单明细"),
        QStringLiteral("导出设备报废单 单号【"), true};
    switch (kind) {
    case TOrderKind::Turnover:
        return turnover;
    case TOrderKind::Repair:
        return repair;
    case TOrderKind::Scrap:
        break;
    }
    return scrap;
}

} // namespace qel::equipment

using namespace qel::equipment;
using qel::equipment::TOrderKindInfo;

namespace
{
const QString kAsset = QStringLiteral("资产id");
const QString kCode = QStringLiteral("设备编号");
const QString kName = QStringLiteral("设备名称");
const QString kChanged = QStringLiteral("数据有变动请刷新后再试");
const QString kSearchHint = QStringLiteral("设备名称检索只检索空闲设备，若检索设备不存在，请先到设备"
                                           "购增界面，将该设备状态设置为空闲");

QString numberText(const std::optional<qint64> &id)
{
    return id ? QString::number(*id) : QString();
}

QString opterText()
{
    return numberText(RowId(GetQelParam()->m_opterID));
}

QString guardStatement(const TOrderKindInfo &info, const QString &number, const char *step,
                       const QString &ids = QString())
{
    return QStringLiteral("exec p_Dev_CheckOrder ") +
           SqlQuoted(QString::fromLatin1(info.guardKind)) + QLatin1Char(',') + SqlQuoted(number) +
           QLatin1Char(',') + SqlQuoted(QString::fromLatin1(step)) + QLatin1Char(',') +
           SqlQuoted(ids);
}

// Sets back to idle the assets still in repair (state 3) on the repair order's draft rows; a
// scrapped asset stays scrapped.
QString releaseRepairAssets(const QString &number)
{
    return QStringLiteral("update T_Dev_Detail set state = 0 where state = 3 and id in (select "
                          "assetid from T_Dev_Repair where state = 0 and code = ") +
           SqlQuoted(number) + QLatin1Char(')');
}

// The statements of an audit, in one transaction: the guard, the assets of the order's draft
// rows as the database holds them (a grid may show lines another client has replaced since),
// then the rows themselves. A turnover moves each asset to its row's in department and
// keeper; a scrap scraps each asset, the dialog's audit also writing "0" for a missing keeper.
QStringList auditStatements(const TOrderKindInfo &info, const QString &number, const QString &opter,
                            bool fromDialog)
{
    const bool turnover = info.kind == TOrderKind::Turnover;
    const QString rows = QStringLiteral(" from T_Dev_Detail d inner join ") + info.table +
                         QStringLiteral(" o on o.assetid = d.id where o.state = 0 and o.code = ") +
                         SqlQuoted(number);
    QStringList out{guardStatement(info, number, "audit")};
    if (turnover)
        out << QStringLiteral(
                   "update d set keeperid = o.keeperid, deptid = o.indeptid, state = 1") +
                   rows;
    else if (fromDialog)
        out << QStringLiteral("update d set keeperid = case when isnull(d.keeperid, '') = '' then "
                              "'0' else d.keeperid end, state = 4") +
                   rows;
    else
        out << QStringLiteral("update d set state = 4") + rows;
    out << QStringLiteral("update ") + info.table + QStringLiteral(" set state = 1, ") +
               (turnover ? QStringLiteral("comfirmerid = ") : QStringLiteral("confirmerid = ")) +
               SqlQuoted(opter) +
               (turnover ? QStringLiteral(", comfirmtime = getdate()")
                         : QStringLiteral(", confirmdate = getdate()")) +
               QStringLiteral(" where state = 0 and code = ") + SqlQuoted(number);
    return out;
}

bool askYes(const QString &text)
{
    return GetAppPara()->qelMessageBox(text, MB_YESNO | MB_ICONQUESTION) == 6;
}

QString assetStateText(const QString &state)
{
    if (state == u"1")
        return QStringLiteral("设备已被占用,请先将设备状态置为空闲");
    if (state == u"2")
        return QStringLiteral("设备故障");
    if (state == u"3")
        return QStringLiteral("设备正在维修");
    if (state == u"4")
        return QStringLiteral("设备已报废");
    return QString();
}

// One value of the first row of a query, empty when none.
QString firstValue(TQelForm *form, const QString &sql, const QString &field)
{
    TDM *dm = GetDM();
    if (!dm || !form->OpenSQL(sql, dm->qry1))
        return QString();
    return dm->getFieldByName(field).trimmed();
}

QToolButton *toolButton(QToolBar *bar, const char *name, QAction *action)
{
    auto *b = new QToolButton(bar);
    b->setObjectName(QString::fromLatin1(name));
    b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    b->setDefaultAction(action);
    bar->addWidget(b);
    return b;
}

TkivLabeledEdit *labeledEdit(QWidget *parent, const char *name, const QString &caption,
                             int maxLength, int width)
{
    auto *e = new TkivLabeledEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    e->setLabelPosition(lpLeft);
    e->setQelCaption(caption);
    if (maxLength > 0)
        e->setMaxLength(maxLength);
    e->setFixedWidth(width);
    e->Loaded();
    return e;
}

TkivButtonedEdit *lookupEdit(QWidget *parent, const char *name, const QString &caption,
                             int width)
{
    auto *e = new TkivButtonedEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    e->setQelLabelPosition(lpLeft);
    e->setQelCaption(caption);
    e->setQelLabelVisible(true);
    e->setQelHasButton(true);
    e->setFixedWidth(width);
    e->Loaded();
    return e;
}

// A row of header controls; each labelled control gets room for its caption on its left.
void addToRow(QHBoxLayout *row, QWidget *w, const QString &caption)
{
    row->addSpacing(w->fontMetrics().horizontalAdvance(caption) + 16);
    row->addWidget(w);
}

TkivInputGrid *orderGrid(QWidget *parent, const char *name, bool editable)
{
    auto *g = new TkivInputGrid(parent);
    g->setObjectName(QString::fromLatin1(name));
    g->setQelEdit(editable);
    g->setQelRowSelect(!editable);
    g->setQelLineNumber(true);
    g->Loaded();
    return g;
}

TkivStatusBar *statusBar(QWidget *parent, const QList<int> &widths)
{
    auto *sb = new TkivStatusBar(parent);
    sb->setObjectName(QStringLiteral("SB"));
    for (int w : widths)
        sb->AddPanel(QString(), w);
    if (TDM *dm = GetDM())
        sb->setQelSkinData(dm->kivSkinData1);
    sb->Loaded();
    return sb;
}

// Whether the focus is in the grid or in one of its editors.
// The ids of field on the checked rows, comma-separated.
QString checkedIds(const TkivInputGrid *g, const QString &field)
{
    qel::sql::TCheckedIdSet ids;
    for (int r = 1; r < g->RowCount(); ++r)
        if (g->GetChecked(r))
            ids.add(g->GetValue(field, QString(), r));
    return ids.join();
}

// A check box of a picker's grid changed: the row's id moves between the checked and the
// unchecked list. The title's box (row 0) checks or unchecks every listed row at once.
void markChecked(const TkivInputGrid *g, const QString &field, int row, bool checked,
                 QString &checkedIds, QString &uncheckedIds)
{
    const int first = row == 0 ? 1 : row;
    const int last = row == 0 ? g->RowCount() - 1 : row;
    for (int r = first; r <= last; ++r) {
        const QString id = g->GetValue(field, QString(), r).trimmed();
        if (id.isEmpty())
            continue;
        QString &to = checked ? checkedIds : uncheckedIds;
        QString &from = checked ? uncheckedIds : checkedIds;
        qel::sql::TCheckedIdSet toSet(to), fromSet(from);
        toSet.remove(id);
        toSet.add(id);
        fromSet.remove(id);
        to = toSet.join();
        from = fromSet.join();
    }
}

// Checks the rows whose field is in the list, without raising the grid's check event.
void checkListed(TkivInputGrid *g, const QString &field, const QString &list)
{
    const qel::sql::TCheckedIdSet listed(list);
    for (int r = 1; r < g->RowCount(); ++r)
        g->SetChecked(listed.contains(g->GetValue(field, QString(), r)), r, false);
}

// The date range of a list query: the whole of both days.
QList<QPair<QString, QString>> dateRange(const TkivDateTimeEdit *begin, const TkivDateTimeEdit *end)
{
    return {{QStringLiteral("begindate"),
             begin->date().toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" 00:00:00")},
            {QStringLiteral("enddate"),
             end->date().toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" 23:59:59")}};
}

// A date filter starting today, captioned on its left; changed runs onChange.
TkivDateTimeEdit *dateFilter(QWidget *parent, QHBoxLayout *row, const char *name,
                             const QString &caption, const std::function<void()> &onChange)
{
    auto *e = new TkivDateTimeEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    e->setQelCaption(caption);
    e->setQelLabelPosition(lpLeft);
    e->setQelLabelVisible(true);
    e->setFixedWidth(120);
    e->Loaded();
    e->setDate(NowQ().date());
    addToRow(row, e, caption);
    QObject::connect(e, &QDateTimeEdit::dateChanged, parent, onChange);
    return e;
}

// The form's column of parts and its tool bar on top.
QToolBar *formFrame(QWidget *form, QVBoxLayout *&layout)
{
    layout = new QVBoxLayout(form);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto *bar = new QToolBar(form);
    bar->setObjectName(QStringLiteral("ToolBar1"));
    bar->setIconSize(QSize(32, 32));
    layout->addWidget(bar);
    return bar;
}

bool gridFocused(const TkivInputGrid *g)
{
    QWidget *f = QApplication::focusWidget();
    return f && (f == g || g->isAncestorOf(f));
}

} // namespace

// ---------------------------------------------------------------------------------------
// The order dialog

TfDevOrder::TfDevOrder(TOrderKind kind, QWidget *parent)
    : TQelForm(parent, OrderKind(kind).listID), m_info(OrderKind(kind))
{
    setObjectName(m_info.dialogName);
    setWindowTitle(m_info.dialogCaption);
    resize(1000, 600);
    QVBoxLayout *layout = nullptr;
    ToolBar1 = formFrame(this, layout);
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
    if (m_info.kind == TOrderKind::Turnover) {
        ac_DevUse = new TQelAction(QStringLiteral("ac_DevUse"), QStringLiteral("设备"),
                                   QKeySequence(), this);
        SetComponentTag(ac_DevUse, 81903011);
        DevUse = toolButton(ToolBar1, "DevUse", ac_DevUse);
        connect(ac_DevUse, &QAction::triggered, this, [this] { DevUseClick(); });
        SetComponentTag(ac_Call, 81903010);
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

    SG = orderGrid(this, "SG", true);
    SG->setContextMenuPolicy(Qt::ActionsContextMenu);
    auto *addRow = new QAction(QStringLiteral("增加一行"), SG);
    auto *delRow = new QAction(QStringLiteral("删除一行"), SG);
    SG->addAction(addRow);
    SG->addAction(delRow);
    connect(addRow, &QAction::triggered, this, [this] { addrowClick(); });
    connect(delRow, &QAction::triggered, this, [this] { delrowClick(); });
    layout->addWidget(SG, 1);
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
    ac_Verify->OnExecute = [this](QObject *) { ac_VerifyExecute(); };
    ac_ShowCol->OnExecute = [this](QObject *) { ShowDictShowSet(SG, m_info.lineDict, this); };
    QelFormEx1->OnQelShowHint = [this](const QString &hint, const QString &) {
        SB->setPanelText(4, hint);
    };
    Loaded();
}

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
    m_ready = true;
    return ok;
}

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

void TfDevOrder::initAdd()
{
    SetFormCaption(m_info.dialogCaption + QStringLiteral("【增加】"));
    edtnumber->setText(GetQelParam()->genListCode(m_info.numberCode, false));
}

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
    SG->setRowCount(std::max(SG->RowCount(), 2));
    return true;
}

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
    ac_Verify->setEnabled(false);
    resetGrid();
    act_Save->setEnabled(true);
    m_unsaved = true;
    SetPrivilege();
}

bool TfDevOrder::lineFilled(int row) const
{
    return RowId(SG->GetValue(kAsset, QString(), row)).has_value();
}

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

void TfDevOrder::editChanged()
{
    m_unsaved = true;
    if (SG->GetFieldName(SG->EditorCol()) == kName && SG->EditorRow() == SG->RowCount() - 1)
        SG->setRowCount(SG->RowCount() + 1);
    clearDeviceMarks();
    devchk();
}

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

bool TfDevOrder::CheckFMErr()
{
    bool error = false;
    if (m_info.kind == TOrderKind::Turnover) {
        const int keeperCol = SG->GetFieldCol(QStringLiteral("保管人"));
        for (int r = 1; r < SG->RowCount(); ++r) {
            if (!lineFilled(r))
                continue;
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
    return devchk() || error;
}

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
        add("state", QStringLiteral("0"));
    }
    return res->getInsert(false);
}

bool TfDevOrder::act_SaveExecute()
{
    if (!act_Save->isEnabled())
        return false;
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
    m_sqlList->Add(guardStatement(m_info, number, "save",
                                  m_info.kind == TOrderKind::Repair ? ids.join(QLatin1Char(','))
                                                                    : QString()));
    // A line taken off a repair order gives its asset back before the order is rewritten.
    if (m_info.kind == TOrderKind::Repair)
        m_sqlList->Add(releaseRepairAssets(number));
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
    if (m_iOpt == 2)
        SetLogByDB(QStringLiteral("修改") + number, m_sInitValues);
    else
        SetLogByDB(QStringLiteral("增加") + number, QStringLiteral("0"));
    const bool plain = m_info.kind == TOrderKind::Turnover;
    ShowHintMessage(m_iOpt == 2 ? QStringLiteral("修改成功") : QStringLiteral("保存成功"), !plain);
    for (int r = SG->RowCount() - 1; r >= 1; --r)
        if (SG->GetValue(kCode, QString(), r).trimmed().isEmpty() && SG->RowCount() > 2)
            SG->DeleteRow(r);
    m_unsaved = false;
    if (m_info.kind == TOrderKind::Turnover)
        ac_Verify->setEnabled(true);
    return true;
}

bool TfDevOrder::act_CloseExecute()
{
    if (m_unsaved && act_Save->isEnabled()) {
        const int answer =
            GetAppPara()->qelMessageBox(QStringLiteral("界面数据未保存，是否先保存界面数据?"),
                                        MB_YESNO | MB_ICONQUESTION);
        if (answer == 6 && !act_SaveExecute())
            return false;
    }
    TQelForm::act_CloseExecute(this);
    return true;
}

bool TfDevOrder::auditChecks()
{
    const int col = SG->GetFieldCol(kName);
    bool marked = false;
    if (m_info.kind == TOrderKind::Turnover) {
        for (int r = 1; r < SG->RowCount(); ++r) {
            const QString code = SG->GetValue(kCode, QString(), r).trimmed();
            if (code.isEmpty())
                continue;
            const QString text = assetStateText(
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
    for (const QString &sql : auditStatements(m_info, number, opterText(), true))
        m_sqlList->Add(sql);
    if (!TransSQL(*m_sqlList))
        return false;
    ShowHintMessage(QStringLiteral("审核成功"), true);
    ac_Verify->setEnabled(false);
    act_Save->setEnabled(false);
    SetPrivilege();
    return true;
}

void TfDevOrder::DevUseClick()
{
    auto *picker = new TfDevUseall(this);
    std::unique_ptr<TfDevUseall> owned(picker);
    pickLines(picker, QStringLiteral("81903011"), picker->m_sDevIdist, picker->m_DeleDevIdList,
              picker->m_actselect);
}

void TfDevOrder::ac_CallExecute()
{
    auto *picker = new TfDevTurnovercall(this);
    std::unique_ptr<TfDevTurnovercall> owned(picker);
    pickLines(picker, QStringLiteral("81903010"), picker->m_sDevcallIdist,
              picker->m_DeleDevcallIdList, picker->m_confir);
}

void TfDevOrder::pickLines(TQelForm *picker, const QString &tag, QString &checked,
                           const QString &unchecked, const bool &confirmed)
{
    const std::optional<qint64> out = btnoutdept ? RowId(btnoutdept->QelValue()) : std::nullopt;
    if (!out) {
        ShowHintMessage(QStringLiteral("请选择调出科室"), false);
        return;
    }
    for (int r = SG->RowCount() - 1; r > 1 && !lineFilled(r); --r)
        SG->DeleteRow(r);
    qel::sql::TCheckedIdSet ids;
    for (int r = 1; r < SG->RowCount(); ++r)
        if (lineFilled(r))
            ids.add(SG->GetValue(kAsset, QString(), r));
    picker->setWindowFlag(Qt::Window);
    checked = ids.join();
    if (!picker->initFm(tag.toInt(), QString::number(*out), tag.toInt()))
        return;
    if (OnShowPicker)
        OnShowPicker(picker);
    else
        qel::baseforms::ShowModalDialog(picker);
    if (!confirmed)
        return;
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
        if (sql.isEmpty() || !SG->OpenData(sql, !anyLine))
            break;
        anyLine = true;
    }
}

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
        ask = !SG->GetValue(QStringLiteral("保管人id")).trimmed().isEmpty() ||
              !SG->GetValue(QStringLiteral("保管人")).trimmed().isEmpty();
    } else {
        question = QStringLiteral("是否更改送修部门且清空表格内数据 ");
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

// ---------------------------------------------------------------------------------------
// The asset picker

TfDevUseall::TfDevUseall(QWidget *parent) : TQelForm(parent, 81903011)
{
    setObjectName(QStringLiteral("fDevUseall"));
    setWindowTitle(QStringLiteral("设备信息"));
    resize(900, 560);
    QVBoxLayout *layout = nullptr;
    QToolBar *bar = formFrame(this, layout);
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
    bteSearch->QelAutoOpen = false;
    bteSearch->QelAutoSearch = false;
    bteSearch->setQelSearchWaitMs(0);
    addToRow(row, bteSearch, QStringLiteral("检索："));
    row->addStretch(1);
    layout->addWidget(filters);
    SG = orderGrid(this, "SG", false);
    SG->setQelCheckBoxed(true);
    layout->addWidget(SG, 1);
    SB = statusBar(this, {50, 250, 120, 350, 200});
    layout->addWidget(SB);
    connect(confirm, &QAction::triggered, this, [this] { btnconfirmClick(); });
    btnkeepdept->OnQelSelected = [this](QObject *) { bteSearchQelChange(); };
    bteSearch->OnQelChange = [this](QObject *) { bteSearchQelChange(); };
    SG->OnQelCheckBox = [this](QObject *, int r, bool checked) { checkChanged(r, checked); };
    SG->OnQelClick = [this](QObject *) {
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
    InitCodeLookupEdit(btnkeepdept, QStringLiteral("keepdeptid"), true);
    SG->OpenDict(GetDataDictSQL(QStringLiteral("T_Dev_Turnover_Use"), true));
    btnkeepdept->SetValue(sValue, false);
    bteSearchQelChange();
    return true;
}

bool TfDevUseall::bteSearchQelChange()
{
    QList<QPair<QString, QString>> params{{QStringLiteral("condition"), bteSearch->text().trimmed()}};
    if (const std::optional<qint64> dept = RowId(btnkeepdept->QelValue()))
        params.append({QStringLiteral("deptid"), QString::number(*dept)});
    const QString sql = qel::sql::TemplateSql(QStringLiteral("TfDevTurnoverUseViewsg"),
                                              QStringLiteral("sg"), params)
                            .value_or(QString());
    if (sql.isEmpty() || !SG->OpenData(sql, true))
        return false;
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
    markChecked(SG, kAsset, row, checked, m_sDevIdist, m_DeleDevIdList);
}

void TfDevUseall::btnconfirmClick()
{
    m_sDevIdist = checkedIds(SG, kAsset);
    m_actselect = true;
    setModalResult(1);
}

// ---------------------------------------------------------------------------------------
// The recall picker

TfDevTurnovercall::TfDevTurnovercall(QWidget *parent) : TQelForm(parent, 81903010)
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
    btnoutdept->setEnabled(false);
    btnindept = lookupEdit(filters, "btnindept", QStringLiteral("调入部门："), 160);
    addToRow(deptRow, btnoutdept, QStringLiteral("调出部门："));
    addToRow(deptRow, btnindept, QStringLiteral("调入部门："));
    row->addStretch(1);
    deptRow->addStretch(1);
    layout->addWidget(filters);
    TC = new TkivTabControl(this);
    TC->setTabs({QStringLiteral("草稿"), QStringLiteral("已审核")});
    TC->setFixedHeight(TC->StripHeight());
    layout->addWidget(TC);
    SG1 = orderGrid(this, "SG1", false);
    SG2 = orderGrid(this, "SG2", false);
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
    btnindept->InitValue(QString(), QStringLiteral("全部部门"));
    btnoutdept->SetValue(sValue, false);
    m_ready = true;
    return bteSearchQelChange();
}

bool TfDevTurnovercall::bteSearchQelChange()
{
    QList<QPair<QString, QString>> params{
        {QStringLiteral("state"), QString::number(TC->TabIndex() == 1 ? 1 : 0)},
        {QStringLiteral("condition"), bteSearch->text().trimmed()}};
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
    SG1Click();
    return true;
}

void TfDevTurnovercall::SG1Click()
{
    const bool hasRow = SG1->Row() >= 1 && SG1->Row() < SG1->RowCount();
    const QString number = hasRow ? SG1->GetValue(QStringLiteral("code")).trimmed() : QString();
    const QString sql =
        qel::sql::TemplateSql(
            QStringLiteral("TfDevTurnoverView2"), QStringLiteral("sg2"),
            {{QStringLiteral("condition"), bteSearch->text().trimmed()},
             {QStringLiteral("code"), number.isEmpty() ? QStringLiteral("0") : number}})
            .value_or(QString());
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

TfDevRecieve::TfDevRecieve(QWidget *parent) : TQelForm(parent, 81904004)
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
    act_Save->setEnabled(true);
    m_sInitValues = sValue;
    edtnumber->setEnabled(false);
    SG->OpenDict(GetDataDictSQL(QStringLiteral("T_Dev_Recieve"), true));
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
    if (!act_Save->isEnabled())
        return false;
    TQelFormEx::TEventLock lock(QelFormEx1, act_Save);
    if (lock.Skipped())
        return false;
    const QString number = edtnumber->text().trimmed();
    const QString opter = opterText();
    const TOrderKindInfo &repair = OrderKind(TOrderKind::Repair);
    m_sqlList->Clear();
    m_sqlList->Add(guardStatement(repair, number, "receive"));
    QStringList assets;
    for (int r = 1; r < SG->RowCount(); ++r) {
        const auto line = [&](const char *f) {
            return SG->GetValue(QString::fromLatin1(f), QString(), r).trimmed();
        };
        const std::optional<qint64> id = RowId(line("id"));
        if (line("devname").isEmpty() || !id)
            continue;
        TResSql *res = GetQelParam()->qelResSql();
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
        if (update.isEmpty())
            return false;
        m_sqlList->Add(update);
        // A line another client took off the order since this window read it.
        m_sqlList->Add(qel::inpatient::RowsGuardStatement(1, kChanged));
        const QString type = line("typecode");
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
    if (!TransSQL(*m_sqlList))
        return false;
    act_Save->setEnabled(false);
    m_isOK = true;
    ShowHintMessage(QStringLiteral("保存成功"), true);
    return true;
}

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
    if (!m_info.modifyCode.isEmpty())
        btnModify = toolButton(ToolBar1, "btnModify", act_Modify);
    btnDelete = toolButton(ToolBar1, "btnDelete", act_Delete);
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
    const auto dateChanged = [this] {
        if (m_shown)
            bteSearchQelChange();
    };
    DateBegin = dateFilter(filters, row, "DateBegin", QStringLiteral("开始"), dateChanged);
    DateEnd = dateFilter(filters, row, "DateEnd", QStringLiteral("结束"), dateChanged);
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
    TC->setFixedHeight(TC->StripHeight());
    layout->addWidget(TC);
    SG1 = orderGrid(this, "SG1", false);
    SG2 = orderGrid(this, "SG2", false);
    layout->addWidget(SG1, 3);
    layout->addWidget(SG2, 2);
    SB = statusBar(this, {50, 250, 120, 350, 800});
    layout->addWidget(SB);

    TC->OnChange = [this](QObject *) { TCChange(); };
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
    TCChange();
}

void TfDevOrderView::showEvent(QShowEvent *e)
{
    TQelForm::showEvent(e);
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
    m_shown = true;
    bteSearchQelChange();
}

bool TfDevOrderView::eventFilter(QObject *watched, QEvent *e)
{
    if (SG1 && watched == SG1->viewport() && e->type() == QEvent::MouseButtonDblClick &&
        tab() == 0 && hasOrder())
        act_ModifyExecute();
    return TQelForm::eventFilter(watched, e);
}

int TfDevOrderView::tab() const
{
    return TC->TabIndex() == 1 ? 1 : 0;
}

bool TfDevOrderView::hasOrder() const
{
    return !CurrentNumber().isEmpty();
}

QString TfDevOrderView::CurrentNumber() const
{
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
        if (const std::optional<qint64> d = RowId(edit->QelValue()))
            params.append({QString::fromLatin1(name), QString::number(*d)});
    };
    deptFilter("outdeptid", btnoutdept);
    deptFilter("indeptid", btnindept);
    deptFilter("repairdept", btnrepairdept);
    deptFilter("backdeptid", btnbackdeptid);
    const QString sql =
        qel::sql::TemplateSql(m_info.listCode, QStringLiteral("sg1"), params).value_or(QString());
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
    SetPrivilege();
    if (!m_shown)
        return;
    if (m_info.linesDict != m_info.linesDictDone)
        SG2->OpenDict(GetDataDictSQL(draft ? m_info.linesDict : m_info.linesDictDone, true));
    bteSearchQelChange();
}

bool TfDevOrderView::openDialog(TQelForm *dialog, int iOpt, const QString &value, qint64 tag)
{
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
    const QString update = QStringLiteral("update ") + m_info.table +
                           QStringLiteral(" set state = 2, delid = ") + SqlQuoted(opter) +
                           QStringLiteral(", deltime = getdate() where state = 0 and code = ") +
                           SqlQuoted(number);
    bool ok = false;
    if (m_info.kind == TOrderKind::Scrap) {
        // Sent alone: the lines shown are the rows it must change.
        qint64 lines = 0;
        for (int r = 1; r < SG2->RowCount(); ++r)
            if (!SG2->GetValue(QStringLiteral("assetid"), QString(), r).trimmed().isEmpty())
                ++lines;
        ok = qel::inpatient::ExecGuarded(this, update, lines, kChanged);
    } else {
        m_sqlList->Clear();
        m_sqlList->Add(guardStatement(m_info, number, "delete"));
        // The order's own rows say which assets go back, before they leave the drafts.
        if (m_info.kind == TOrderKind::Repair)
            m_sqlList->Add(releaseRepairAssets(number));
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
    const QString out =
        turnover ? firstValue(this,
                              QStringLiteral("select outdeptid, assetid from T_Dev_Turnover where "
                                             "code = ") +
                                  SqlQuoted(number),
                              QStringLiteral("outdeptid"))
                 : QString();
    QString refusal;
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
            const QString text = assetStateText(state);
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
    for (const QString &sql : auditStatements(m_info, number, opterText(), false))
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
    if (!m_shown || text.isEmpty() || text == allText)
        return;
    const QString count = firstValue(
        this,
        QStringLiteral("select count(code) icount from t_bas_dept where name = ") + SqlQuoted(text),
        QStringLiteral("icount"));
    if (count == u"0")
        edit->SetError(true, error);
}
